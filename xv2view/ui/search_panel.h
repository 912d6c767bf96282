// "Find a word": a box for a word (any characters; Windows-1250 is what
// counts), and the answer: its keys and place in the phone's list, or why
// the phone cannot reach it.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace xv::xv2view {

class SearchPanel : public QWidget {
  Q_OBJECT

 public:
  explicit SearchPanel(QWidget* parent = nullptr);

  QLineEdit* box() const { return box_; }
  void showAnswer(const QString& answer);

 signals:
  void findRequested(const QString& word);

 private:
  QLineEdit* box_;
  QLabel* answer_;
};

}  // namespace xv::xv2view
