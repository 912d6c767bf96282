// The phone: the keys typed so far, the candidates for them in the phone's
// order with the highlighted one, that entry's title and text and its
// position ("3 of 7"), the keypad, and a switch for longer entries too.
//
// Keyboard: digits 2-9, or a letter (which presses its key: "kot" presses
// 5-6-8); Backspace takes back a key; Up/Down and "*" move through the
// candidates; Escape clears.
#pragma once

#include <QWidget>

#include "xv2view/core/phone.h"

class QCheckBox;
class QLabel;
class QListView;
class QTextBrowser;

namespace xv::xv2view {

class CandidateModel;
class Keypad;

class PhonePanel : public QWidget {
  Q_OBJECT

 public:
  explicit PhonePanel(QWidget* parent = nullptr);

  // The dictionary to show (nullptr: none); it must outlive its use here.
  void setView(const format::KeyIndexView* view);

  // Shows the list for `keys` ('2'..'9') with entry `index` highlighted.
  void showKeys(const QString& keys, int index = 0);

  const Phone& phone() const { return phone_; }

 signals:
  // The panel shows the phone anew: its keys, list or selection may have
  // changed.
  void shown();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void press(char key);
  void back();
  void clear();
  void move(int step);
  void update_view();

  Phone phone_;
  CandidateModel* model_;
  QLabel* keys_;
  QListView* list_;
  QLabel* position_;
  QLabel* title_;
  QTextBrowser* text_;
  QCheckBox* prefix_;
  Keypad* keypad_;
};

}  // namespace xv::xv2view
