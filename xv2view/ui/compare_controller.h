// "Compare With...": a second dictionary opened beside the open one and
// compared with it off this thread. The result shows in a Comparison tab
// (ComparePanel) and under the phone (ComparePhoneNote); opening another
// dictionary ends the comparison, reloading the open one repeats it. The main window creates one,
// gives it each dictionary it opens, and adds its menu action.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

#include "xv2view/core/comparison.h"

class QTabWidget;
class QThread;

namespace xv::xv2view {

class ComparePanel;
class ComparePhoneNote;
class PhonePanel;

class CompareController : public QObject {
  Q_OBJECT

 public:
  // `tabs`: the window's tabs, the phone's first; `phone`: the phone panel in it.
  CompareController(QTabWidget* tabs, PhonePanel* phone, QObject* parent = nullptr);
  ~CompareController() override;  // cancels and waits for a comparison running

  // The dictionary now open (nullptr: none). Another file ends the
  // comparison; the same file again (reloaded) is compared again.
  void setDictionary(std::shared_ptr<const Dictionary> dictionary);

  // Asks for the file to compare with, then compares.
  void choose(QWidget* dialog_parent);
  // Compares the open dictionary with `path`, off this thread.
  void compareWith(const QString& path);
  void cancel() { cancelled_ = true; }

  ComparePanel* panel() const { return panel_; }
  ComparePhoneNote* note() const { return note_; }
  const Comparison* comparison() const { return comparison_.get(); }

 signals:
  void comparisonShown();  // the tab and the note show a comparison
  void comparisonFailed(const QString& message);

 private:
  void finish(const std::shared_ptr<ComparisonResult>& outcome);
  void stop_thread();
  void show_tab(bool shown);

  QTabWidget* tabs_;
  PhonePanel* phone_;
  ComparePanel* panel_;
  ComparePhoneNote* note_;
  std::shared_ptr<const Dictionary> dictionary_;
  std::shared_ptr<const Comparison> comparison_;
  QString other_path_;  // the file compared with
  std::atomic<bool> cancelled_{false};
  QThread* thread_ = nullptr;
  int run_ = 0;  // which compareWith() a result belongs to
};

}  // namespace xv::xv2view
