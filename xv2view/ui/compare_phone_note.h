// The comparison in the phone tab: under the phone, whether the list for
// the keys typed differs from the one the compared dictionary (the old
// version) shows, with that old list beside it; and on the keypad a mark
// on every key that leads towards a list that differs.
// It looks again whenever the phone panel shows the phone anew.
#pragma once

#include <QLabel>

#include <memory>
#include <string>

#include "xv2view/core/comparison.h"

namespace xv::xv2view {

class PhonePanel;

class ComparePhoneNote : public QLabel {
  Q_OBJECT

 public:
  ComparePhoneNote(PhonePanel* phone, QWidget* parent = nullptr);

  // The comparison to show (nullptr: none; the note hides).
  void showComparison(std::shared_ptr<const Comparison> comparison);

  // Looks at the phone's keys now.
  void refresh();

 private:
  void mark_keys(const std::string& keys);

  PhonePanel* phone_;
  std::shared_ptr<const Comparison> comparison_;
  std::string shown_keys_;
  bool shown_ = false;
};

}  // namespace xv::xv2view
