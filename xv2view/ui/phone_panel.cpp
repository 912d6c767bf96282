#include "xv2view/ui/phone_panel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "xv2view/ui/candidate_model.h"
#include "xv2view/ui/keypad.h"

namespace xv::xv2view {

PhonePanel::PhonePanel(QWidget* parent)
    : QWidget(parent),
      model_(new CandidateModel(phone_, this)),
      keys_(new QLabel(this)),
      list_(new QListView(this)),
      position_(new QLabel(this)),
      title_(new QLabel(this)),
      text_(new QTextBrowser(this)),
      prefix_(new QCheckBox(tr("Longer entries too (prefix)"), this)),
      keypad_(new Keypad(this)) {
  setFocusPolicy(Qt::StrongFocus);
  keys_->setObjectName(QStringLiteral("keys"));
  list_->setObjectName(QStringLiteral("candidates"));
  position_->setObjectName(QStringLiteral("position"));
  title_->setObjectName(QStringLiteral("entryTitle"));
  text_->setObjectName(QStringLiteral("entryText"));
  prefix_->setObjectName(QStringLiteral("prefix"));

  QFont big = keys_->font();
  big.setPointSizeF(big.pointSizeF() * 1.6);
  big.setBold(true);
  keys_->setFont(big);
  keys_->setMinimumHeight(keys_->fontMetrics().height() + 8);
  keys_->setFrameShape(QFrame::Panel);
  keys_->setFrameShadow(QFrame::Sunken);
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  title_->setWordWrap(true);
  title_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  list_->setModel(model_);
  list_->setFocusPolicy(Qt::NoFocus);  // the keys go to the phone
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setUniformItemSizes(true);
  text_->setFocusPolicy(Qt::NoFocus);
  prefix_->setFocusPolicy(Qt::NoFocus);

  auto* screen = new QVBoxLayout;
  screen->addWidget(keys_);
  screen->addWidget(list_, 2);
  screen->addWidget(position_);
  screen->addWidget(title_);
  screen->addWidget(text_, 1);
  screen->addWidget(prefix_);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(screen, 1);
  auto* pad = new QVBoxLayout;
  pad->addWidget(keypad_);
  pad->addStretch();
  layout->addLayout(pad);

  connect(keypad_, &Keypad::keyPressed, this, &PhonePanel::press);
  connect(keypad_, &Keypad::nextPressed, this, [this] { move(1); });
  connect(keypad_, &Keypad::backPressed, this, &PhonePanel::back);
  connect(prefix_, &QCheckBox::toggled, this, [this](bool on) {
    phone_.set_prefix(on);
    update_view();
  });
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
    phone_.select(static_cast<std::size_t>(index.row()));
    update_view();
  });
  update_view();
}

void PhonePanel::setView(const format::KeyIndexView* view) {
  phone_.clear();
  phone_.set_view(view);
  update_view();
}

void PhonePanel::showKeys(const QString& keys, int index) {
  if (!phone_.set_keys(keys.toStdString())) return;
  if (index >= 0) phone_.select(static_cast<std::size_t>(index));
  update_view();
  setFocus();
}

void PhonePanel::press(char key) {
  if (phone_.press(key)) update_view();
}

void PhonePanel::back() {
  phone_.backspace();
  update_view();
}

void PhonePanel::clear() {
  phone_.clear();
  update_view();
}

void PhonePanel::move(int step) {
  if (step > 0)
    phone_.next();
  else
    phone_.previous();
  update_view();
}

void PhonePanel::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Backspace:
      back();
      return;
    case Qt::Key_Escape:
      clear();
      return;
    case Qt::Key_Down:
    case Qt::Key_Asterisk:
      move(1);
      return;
    case Qt::Key_Up:
      move(-1);
      return;
    default:
      break;
  }
  const QString text = event->text();
  if (text.size() == 1 && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    if (const auto key = key_for_character(text.at(0).unicode())) {
      press(*key);
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

void PhonePanel::update_view() {
  model_->reload();
  keys_->setText(phone_.keys().empty() ? tr("(type keys)") : QString::fromStdString(phone_.keys()));
  const std::size_t n = phone_.candidates().size();
  const auto current = phone_.current();
  if (current) {
    list_->setCurrentIndex(model_->index(static_cast<int>(phone_.selected())));
    list_->scrollTo(list_->currentIndex());
    const QLocale locale;
    if (phone_.more()) {
      // "1 of 287,638 entries; showing the first 1,000"
      position_->setText(tr("%1 of %2 entries; showing the first %3")
                             .arg(locale.toString(static_cast<qulonglong>(phone_.selected() + 1)),
                                  locale.toString(static_cast<qulonglong>(phone_.total())),
                                  locale.toString(static_cast<qulonglong>(n))));
    } else {
      position_->setText(tr("%1 of %2").arg(phone_.selected() + 1).arg(n));
    }
    title_->setText(from_cp1250(current->title));
    text_->setPlainText(from_cp1250(current->text));
  } else {
    position_->setText(phone_.keys().empty() ? QString() : tr("no entries"));
    title_->clear();
    text_->clear();
  }
  if (const Status unchanged = phone_.file_unchanged(); !unchanged) {
    position_->setText(QString::fromStdString(unchanged.message()));
  } else if (!phone_.damage().empty()) {
    position_->setText(position_->text() +
                       tr("  (the file is damaged here: %1)")
                           .arg(QString::fromStdString(phone_.damage().front().message)));
  }
  emit shown();
}

}  // namespace xv::xv2view
