// The search box, in two modes: "Find a word" (any characters; Windows-1250
// is what counts) answers with the word's keys and place in the phone's
// list, or why the phone cannot reach it; "Find in texts" lists the entries
// whose text holds the word, and a click shows one on the phone.
#pragma once

#include <QWidget>

#include <cstdint>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace xv::xv2view {

class SearchPanel : public QWidget {
  Q_OBJECT

 public:
  enum class Mode { word, texts };

  explicit SearchPanel(QWidget* parent = nullptr);

  QLineEdit* box() const { return box_; }
  QComboBox* modeBox() const { return mode_; }
  Mode mode() const;
  void setMode(Mode mode);
  void showAnswer(const QString& answer);
  // The entries found in texts (record number and title); empty hides the list.
  void showMatches(const std::vector<std::pair<std::uint32_t, QString>>& matches);
  // Empties the box, the answer and the list (another dictionary opened).
  void clear();

 signals:
  void findRequested(const QString& word);
  void textSearchRequested(const QString& word);
  void matchChosen(std::uint32_t record);

 private:
  QComboBox* mode_;
  QLineEdit* box_;
  QLabel* answer_;
  QListWidget* matches_;
};

}  // namespace xv::xv2view
