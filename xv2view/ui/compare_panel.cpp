#include "xv2view/ui/compare_panel.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "format/folding.h"
#include "xv2view/ui/candidate_model.h"
#include "xv2view/ui/compare_model.h"

namespace xv::xv2view {
namespace {

using Kind = format::EntryChange::Kind;

QString titles(const std::vector<format::IndexRecord>& list) {
  if (list.empty()) return ComparePanel::tr("(none)");
  QStringList names;
  for (const auto& r : list) names << from_cp1250(r.title);
  return names.join(QStringLiteral(", "));
}

QString file_name(const Dictionary& d) {
  return QFileInfo(QString::fromStdString(d.path())).fileName();
}

}  // namespace

ComparePanel::ComparePanel(QWidget* parent)
    : QWidget(parent),
      summary_(new QLabel(this)),
      lists_(new QTabWidget(this)),
      keys_(new QListWidget(this)),
      save_(new QPushButton(tr("Save as &Text..."), this)),
      cancel_(new QPushButton(tr("Cancel"), this)) {
  summary_->setObjectName(QStringLiteral("compareSummary"));
  lists_->setObjectName(QStringLiteral("compareLists"));
  keys_->setObjectName(QStringLiteral("compareKeys"));
  save_->setObjectName(QStringLiteral("compareSave"));
  summary_->setWordWrap(true);
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  const char* names[] = {"compareAdded", "compareRemoved", "compareChanged"};
  for (const Kind kind : {Kind::added, Kind::removed, Kind::changed}) {
    const int k = static_cast<int>(kind);
    models_[k] = new ChangesModel(kind, this);
    auto* table = new QTableView(this);
    table->setObjectName(QString::fromLatin1(names[k]));
    table->setModel(models_[k]);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    lists_->addTab(table, QString());
  }
  lists_->addTab(keys_, QString());

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel_);
  buttons->addWidget(save_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(summary_);
  layout->addWidget(lists_, 1);
  layout->addLayout(buttons);

  connect(save_, &QPushButton::clicked, this, &ComparePanel::choose_save_path);
  connect(cancel_, &QPushButton::clicked, this, &ComparePanel::cancelRequested);
  connect(keys_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { emit keysChosen(item->data(Qt::UserRole).toString()); });
  showComparison(nullptr);
}

void ComparePanel::showRunning(const QString& other) {
  showComparison(nullptr);
  summary_->setText(tr("Comparing with %1...").arg(other));
  cancel_->show();
}

void ComparePanel::showFailure(const QString& message) {
  showComparison(nullptr);
  summary_->setText(tr("No comparison: %1").arg(message));
}

void ComparePanel::showComparison(std::shared_ptr<const Comparison> comparison) {
  comparison_ = std::move(comparison);
  for (ChangesModel* model : models_) model->show(comparison_);
  keys_->clear();
  cancel_->hide();
  save_->setEnabled(comparison_ != nullptr);
  const Comparison* c = comparison_.get();
  const auto count = [c](Kind kind) { return c ? static_cast<int>(c->changes(kind).size()) : 0; };
  lists_->setTabText(0, tr("&Added (%1)").arg(count(Kind::added)));
  lists_->setTabText(1, tr("&Removed (%1)").arg(count(Kind::removed)));
  lists_->setTabText(2, tr("C&hanged (%1)").arg(count(Kind::changed)));
  lists_->setTabText(
      3, tr("&Key sequences (%1)").arg(c ? static_cast<int>(c->changed_keys().size()) : 0));
  if (!c) {
    summary_->clear();
    return;
  }
  const format::EntryDiff& e = c->entries();
  summary_->setText(tr("%1 (open) against %2: added %3, removed %4, changed %5; %6 key sequences "
                       "list differently.")
                        .arg(file_name(c->new_dictionary()), file_name(c->old_dictionary()))
                        .arg(e.added)
                        .arg(e.removed)
                        .arg(e.changed)
                        .arg(c->changed_keys().size()));
  int rows = 0;
  for (const std::string& digits : c->changed_keys()) {
    if (++rows > kMaxKeyRows) break;
    const QString keys = QString::fromStdString(format::keys_from_digits(digits));
    const auto now = format::find_exact(c->new_dictionary().view(), digits).entries;
    auto* item = new QListWidgetItem(
        tr("%1:  %2  \u2192  %3").arg(keys, titles(c->old_list(digits)), titles(now)), keys_);
    item->setData(Qt::UserRole, keys);
  }
}

QString ComparePanel::saveText(const QString& path) const {
  if (!comparison_) return tr("there is no comparison");
  const std::string text = comparison_->text();
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) ||
      out.write(text.data(), static_cast<qint64>(text.size())) < 0 || !out.commit()) {
    return out.errorString();
  }
  return {};
}

void ComparePanel::choose_save_path() {
  if (!comparison_) return;
  const QString path = QFileDialog::getSaveFileName(
      this, tr("Save the comparison"),
      QFileInfo(QString::fromStdString(comparison_->new_dictionary().path())).completeBaseName() +
          QStringLiteral("-changes.txt"),
      tr("Text (*.txt)"));
  if (path.isEmpty()) return;
  if (const QString error = saveText(path); !error.isEmpty()) {
    QMessageBox::warning(this, tr("xv2view"), tr("Cannot write %1: %2").arg(path, error));
  }
}

}  // namespace xv::xv2view
