#include "xv2view/ui/keypad.h"

#include <QGridLayout>
#include <QPushButton>

#include <string>

#include "common/cp1250.h"
#include "format/folding.h"

namespace xv::xv2view {
namespace {

constexpr char kLayout[] = "123456789*0#";

QString object_name(char key) {
  if (key == '*') return QStringLiteral("keyStar");
  if (key == '#') return QStringLiteral("keyHash");
  return QStringLiteral("key") + QChar(key);
}

}  // namespace

QString Keypad::letters(char key) {
  if (key < '2' || key > '9') return {};
  std::string utf8;
  cp1250_to_utf8(format::KEY_GROUPS[static_cast<std::size_t>(key - '2')], utf8);
  return QString::fromStdString(utf8);
}

Keypad::Keypad(QWidget* parent) : QWidget(parent) {
  auto* grid = new QGridLayout(this);
  grid->setSpacing(4);
  for (int i = 0; i < 12; ++i) {
    const char key = kLayout[i];
    QString label = QString(QChar(key));
    if (key == '*')
      label = tr("*\nnext");
    else if (key == '#')
      label = tr("#\nback");
    else if (key >= '2' && key <= '9')
      label += QLatin1Char('\n') + letters(key);
    else
      label += QLatin1Char('\n');
    auto* b = new QPushButton(label, this);
    b->setObjectName(object_name(key));
    b->setFocusPolicy(Qt::NoFocus);  // the keyboard stays with the phone
    b->setMinimumSize(72, 44);
    if (key == '1' || key == '0') b->setEnabled(false);
    grid->addWidget(b, i / 3, i % 3);
    connect(b, &QPushButton::clicked, this, [this, key] {
      if (key == '*')
        emit nextPressed();
      else if (key == '#')
        emit backPressed();
      else
        emit keyPressed(key);
    });
  }
}

QPushButton* Keypad::button(char key) const { return findChild<QPushButton*>(object_name(key)); }

}  // namespace xv::xv2view
