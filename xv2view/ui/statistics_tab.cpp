#include "xv2view/ui/statistics_tab.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "format/folding.h"
#include "xv2view/core/unreachable_report.h"
#include "xv2view/ui/candidate_model.h"
#include "xv2view/ui/length_chart.h"

namespace xv::xv2view {
namespace {

QGroupBox* group(const QString& title, QWidget* parent, std::initializer_list<QWidget*> widgets) {
  auto* box = new QGroupBox(title, parent);
  auto* layout = new QVBoxLayout(box);
  for (QWidget* w : widgets) layout->addWidget(w);
  return box;
}

QString header_text(const Dictionary& d) {
  const format::KeyIndexView& v = d.view();
  if (!v.has_header())
    return StatisticsTab::tr("The file is shorter than a header (%1 bytes).").arg(v.file_size());
  const format::KeyIndexHeader& h = v.header();
  const QString mode =
      h.index_mode == format::kModeOffsets         ? StatisticsTab::tr("1 (record offsets)")
      : h.index_mode == format::kModeRecordNumbers ? StatisticsTab::tr("2 (record numbers)")
                                                   : QString::number(h.index_mode);
  return StatisticsTab::tr(
             "<table>"
             "<tr><td>Label</td><td><b>%1</b></td></tr>"
             "<tr><td>Contact link</td><td>%2</td></tr>"
             "<tr><td>Records</td><td>%3</td></tr>"
             "<tr><td>Index mode</td><td>%4</td></tr>"
             "<tr><td>Nodes</td><td>%5</td></tr>"
             "<tr><td>File size</td><td>%6 bytes</td></tr></table>")
      .arg(from_cp1250(h.label).toHtmlEscaped(), from_cp1250(h.contact).toHtmlEscaped())
      .arg(h.record_count)
      .arg(mode)
      .arg(v.node_count())
      .arg(v.file_size());
}

}  // namespace

StatisticsTab::StatisticsTab(QWidget* parent)
    : QWidget(parent),
      header_(new QLabel(this)),
      verdict_(new QLabel(this)),
      problems_(new QListWidget(this)),
      chart_(new LengthChart(this)),
      crowded_(new QTreeWidget(this)),
      unreachable_count_(new QLabel(this)),
      unreachable_(new QTreeWidget(this)),
      save_(new QPushButton(tr("Save as text..."), this)) {
  header_->setObjectName(QStringLiteral("header"));
  verdict_->setObjectName(QStringLiteral("verdict"));
  problems_->setObjectName(QStringLiteral("problems"));
  crowded_->setObjectName(QStringLiteral("crowded"));
  unreachable_->setObjectName(QStringLiteral("unreachable"));
  unreachable_count_->setObjectName(QStringLiteral("unreachableCount"));
  save_->setObjectName(QStringLiteral("saveUnreachable"));
  header_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  verdict_->setWordWrap(true);

  crowded_->setHeaderLabels({tr("Keys"), tr("Entries")});
  crowded_->setRootIsDecorated(false);
  unreachable_->setHeaderLabels({tr("Record"), tr("Title"), tr("Reason")});
  unreachable_->setRootIsDecorated(false);
  unreachable_->setUniformRowHeights(true);
  unreachable_->header()->setStretchLastSection(true);
  save_->setEnabled(false);
  problems_->setMinimumHeight(60);
  problems_->setMaximumHeight(150);
  crowded_->setMinimumHeight(60);
  crowded_->setMaximumHeight(150);
  unreachable_->setMinimumHeight(120);

  auto* grid = new QGridLayout(this);
  grid->addWidget(group(tr("Header"), this, {header_}), 0, 0);
  grid->addWidget(group(tr("Candidate lists"), this, {chart_}), 0, 1);
  grid->addWidget(group(tr("Checks (as xv2tool verify)"), this, {verdict_, problems_}), 1, 0);
  grid->addWidget(group(tr("The 20 most crowded key sequences"), this, {crowded_}), 1, 1);
  grid->addWidget(
      group(tr("Entries the phone cannot reach"), this, {unreachable_count_, unreachable_, save_}),
      2, 0, 1, 2);
  grid->setRowStretch(1, 2);
  grid->setRowStretch(2, 3);

  connect(crowded_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
    emit keysChosen(item->data(0, Qt::UserRole).toString());
  });
  connect(crowded_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    emit keysChosen(item->data(0, Qt::UserRole).toString());
  });
  connect(save_, &QPushButton::clicked, this, &StatisticsTab::saveUnreachableRequested);
  showDictionary(nullptr);
}

void StatisticsTab::showDictionary(const Dictionary* dictionary) {
  dictionary_ = dictionary;
  header_->setText(dictionary ? header_text(*dictionary) : tr("No dictionary open."));
  verdict_->setText(dictionary ? tr("Checking...") : QString());
  problems_->clear();
  chart_->setLengths({});
  crowded_->clear();
  unreachable_->clear();
  unreachable_count_->clear();
  save_->setEnabled(false);
}

void StatisticsTab::showResult(const CheckResult& result) {
  if (dictionary_ == nullptr) return;
  const format::KeyIndexView& view = dictionary_->view();
  const format::VerifyReport& report = result.report;
  verdict_->setText(report.sound() ? tr("Sound: every structural rule holds.")
                                   : tr("%n problem(s):", nullptr, static_cast<int>(report.total)));
  problems_->clear();
  for (const format::Problem& p : report.problems) {
    problems_->addItem(tr("offset %1: %2").arg(p.offset).arg(QString::fromStdString(p.message)));
  }
  if (report.total > report.problems.size()) {
    problems_->addItem(tr("... and %1 more").arg(report.total - report.problems.size()));
  }

  const format::KeyIndexStatistics& s = result.statistics;
  chart_->setLengths(s.list_lengths);
  crowded_->clear();
  for (const format::CrowdedKeys& c : s.crowded) {
    // The keys are in column 0's data; an empty sequence (titles that start
    // with a byte folding ends at, such as a digit) shows as "(none)".
    const QString keys = QString::fromStdString(format::keys_from_digits(c.digits));
    auto* item =
        new QTreeWidgetItem({keys.isEmpty() ? tr("(none)") : keys, QString::number(c.entries)});
    item->setData(0, Qt::UserRole, keys);
    crowded_->addTopLevelItem(item);
  }
  unreachable_->clear();
  QList<QTreeWidgetItem*> rows;
  for (const format::UnreachableEntry& u : s.unreachable) {
    if (rows.size() == kMaxUnreachableRows) break;
    rows << new QTreeWidgetItem({QString::number(u.record),
                                 QString::fromStdString(title_utf8(view, u.record)),
                                 QString::fromStdString(unreachable_reason(view, u))});
  }
  unreachable_->addTopLevelItems(rows);
  unreachable_->resizeColumnToContents(0);
  unreachable_->resizeColumnToContents(1);
  const auto total = static_cast<qulonglong>(s.unreachable.size());
  unreachable_count_->setText(
      tr("%1 without key digits, %2 dropped duplicates%3")
          .arg(s.without_key_digits)
          .arg(s.not_in_trie)
          .arg(total > static_cast<qulonglong>(rows.size())
                   ? tr(" (the first %1 shown; all are saved)").arg(rows.size())
                   : QString()));
  save_->setEnabled(total > 0);
}

}  // namespace xv::xv2view
