#include "xv2view/ui/compare_phone_note.h"

#include <QFileInfo>
#include <QPushButton>

#include "format/folding.h"
#include "xv2view/ui/candidate_model.h"
#include "xv2view/ui/keypad.h"
#include "xv2view/ui/phone_panel.h"

namespace xv::xv2view {
namespace {

// The mark of a key leading towards a list that differs.
constexpr const char* kMarkedKey = "QPushButton { border: 2px solid #d07000; }";

}  // namespace

ComparePhoneNote::ComparePhoneNote(PhonePanel* phone, QWidget* parent)
    : QLabel(parent), phone_(phone) {
  setObjectName(QStringLiteral("compareNote"));
  setWordWrap(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  setFrameShape(QFrame::StyledPanel);
  connect(phone_, &PhonePanel::shown, this, &ComparePhoneNote::refresh);
  hide();
}

void ComparePhoneNote::showComparison(std::shared_ptr<const Comparison> comparison) {
  comparison_ = std::move(comparison);
  shown_ = false;
  setVisible(comparison_ != nullptr);
  if (comparison_) {
    refresh();
  } else {
    mark_keys({});
  }
}

void ComparePhoneNote::refresh() {
  if (!comparison_) return;
  const std::string& keys = phone_->phone().keys();
  if (shown_ && keys == shown_keys_) return;
  shown_ = true;
  shown_keys_ = keys;
  const std::string digits = format::digits_from_keys(keys).value_or("");
  mark_keys(comparison_->keys_towards_changes(digits));
  const QString other =
      QFileInfo(QString::fromStdString(comparison_->old_dictionary().path())).fileName();
  if (keys.empty()) {
    setText(tr("Compared with %1: %n key sequence(s) list differently; their keys are marked.",
               nullptr, static_cast<int>(comparison_->changed_keys().size()))
                .arg(other));
    return;
  }
  const QString typed = QString::fromStdString(keys);
  if (!comparison_->list_changed(digits)) {
    setText(tr("%1 lists the same in %2.").arg(typed, other));
    return;
  }
  QStringList old_titles;
  for (const auto& r : comparison_->old_list(digits)) old_titles << from_cp1250(r.title);
  setText(tr("\u2260 %1 lists differently in %2, which had: %3")
              .arg(typed, other,
                   old_titles.isEmpty() ? tr("(none)") : old_titles.join(QStringLiteral(", "))));
}

void ComparePhoneNote::mark_keys(const std::string& keys) {
  auto* keypad = phone_->findChild<Keypad*>();
  if (keypad == nullptr) return;
  for (char key = '2'; key <= '9'; ++key) {
    QPushButton* button = keypad->button(key);
    if (button == nullptr) continue;
    const bool marked = keys.find(key) != std::string::npos;
    button->setProperty("leadsToChange", marked);
    button->setStyleSheet(marked ? QString::fromLatin1(kMarkedKey) : QString());
  }
}

}  // namespace xv::xv2view
