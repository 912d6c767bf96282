// The phone's 3 x 4 keypad: keys 2-9 labelled with their digit and their
// letters (from the format's key groups), "*" for the next candidate and "#"
// to take back the last key. Keys 1 and 0 type nothing in a key index.
#pragma once

#include <QWidget>

class QPushButton;

namespace xv::xv2view {

class Keypad : public QWidget {
  Q_OBJECT

 public:
  explicit Keypad(QWidget* parent = nullptr);

  // The button of a key '0'..'9', '*' or '#' (object name "key2", "keyStar", "keyHash").
  QPushButton* button(char key) const;

  // "abcąćäá": the letters of key '2'..'9', as the format's key group holds them.
  static QString letters(char key);

 signals:
  void keyPressed(char key);  // '2'..'9'
  void nextPressed();         // '*'
  void backPressed();         // '#'
};

}  // namespace xv::xv2view
