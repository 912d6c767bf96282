/*
 * Fills the statistics page in two steps: showDictionary resets every widget and at once fills
 * what the file itself gives, the header form and the build's warnings, and showResult, called
 * later with the outcome of the checks, fills the verdict, the problem list, the length chart, the
 * crowded key sequences and the fault list. showResult reads titles through the dictionary pointer
 * that showDictionary keeps, so showDictionary must come first, and showResult does nothing while
 * no dictionary is set. A crowded row emits keysChosen with its key string, and the save button
 * only forwards saveFaultsRequested.
 */
#include "xv2view/ui/statistics_tab.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "format/folding.h"
#include "xv2view/core/unreachable_report.h"
#include "xv2view/ui/candidate_model.h"
#include "xv2view/ui/length_chart.h"

namespace xv::xv2view {
namespace {

// Stacks the widgets top to bottom, in the order listed, inside a titled group box owned by
// parent.
QGroupBox* group(const QString& title, QWidget* parent, std::initializer_list<QWidget*> widgets) {
  auto* box = new QGroupBox(title, parent);
  auto* layout = new QVBoxLayout(box);
  for (QWidget* w : widgets) layout->addWidget(w);
  return box;
}

// Uses the digit grouping of the default locale, so large counts read the same in every place they
// appear on this page.
QString number(std::uint64_t n) { return QLocale().toString(static_cast<qulonglong>(n)); }

}  // namespace

// The form layout starts with no parent; it gets one only when it is set on the header group box
// further down.
StatisticsTab::StatisticsTab(QWidget* parent)
    : QWidget(parent),
      header_(new QFormLayout),
      verdict_(new QLabel(this)),
      problems_(new QListWidget(this)),
      chart_(new LengthChart(this)),
      crowded_(new QTreeWidget(this)),
      lists_(new QTabWidget(this)),
      faults_count_(new QLabel(this)),
      faults_(new QTreeWidget(this)),
      save_(new QPushButton(tr("Save as text..."), this)),
      warnings_(new QListWidget(this)) {
  // The object names are how the window's tests and findChild callers reach these widgets, so
  // renaming one breaks those lookups.
  verdict_->setObjectName(QStringLiteral("verdict"));
  problems_->setObjectName(QStringLiteral("problems"));
  crowded_->setObjectName(QStringLiteral("crowded"));
  lists_->setObjectName(QStringLiteral("lists"));
  faults_->setObjectName(QStringLiteral("faults"));
  faults_count_->setObjectName(QStringLiteral("faultsCount"));
  save_->setObjectName(QStringLiteral("saveFaults"));
  warnings_->setObjectName(QStringLiteral("warnings"));
  verdict_->setWordWrap(true);
  faults_count_->setWordWrap(true);
  header_->setHorizontalSpacing(16);
  header_->setLabelAlignment(Qt::AlignLeft);

  crowded_->setHeaderLabels({tr("Keys"), tr("Entries")});
  crowded_->setRootIsDecorated(false);
  faults_->setHeaderLabels({tr("Record"), tr("Title"), tr("What the phone does")});
  faults_->setRootIsDecorated(false);
  faults_->setUniformRowHeights(true);
  faults_->header()->setStretchLastSection(true);
  // The button stays disabled until showResult finds at least one fault to save.
  save_->setEnabled(false);
  problems_->setMinimumHeight(60);
  problems_->setMaximumHeight(150);
  crowded_->setMinimumHeight(60);
  crowded_->setMaximumHeight(150);
  faults_->setMinimumHeight(100);
  warnings_->setMinimumHeight(100);

  // setLayout hands header_ to the group box, which then owns the form and every label added to it
  // later.
  auto* header_box = new QGroupBox(tr("Header"), this);
  header_box->setObjectName(QStringLiteral("headerBox"));
  header_box->setLayout(header_);

  auto* faults_page = new QWidget(lists_);
  auto* faults_layout = new QVBoxLayout(faults_page);
  faults_layout->addWidget(faults_count_);
  faults_layout->addWidget(faults_, 1);
  auto* save_row = new QHBoxLayout;
  save_row->addStretch();
  save_row->addWidget(save_);
  faults_layout->addLayout(save_row);
  lists_->addTab(faults_page, tr("What the phone will get wrong"));
  lists_->addTab(warnings_, tr("Warnings of the build"));

  // Header and chart share the top row, checks and crowded keys the middle row; the tabs span both
  // columns and get the largest stretch (3 against 2 and 2).
  auto* grid = new QGridLayout(this);
  grid->addWidget(header_box, 0, 0);
  grid->addWidget(group(tr("Candidate lists"), this, {chart_}), 0, 1);
  grid->addWidget(group(tr("Checks (as xv2tool verify)"), this, {verdict_, problems_}), 1, 0);
  grid->addWidget(group(tr("The 20 most crowded key sequences"), this, {crowded_}), 1, 1);
  grid->addWidget(lists_, 2, 0, 1, 2);
  grid->setRowStretch(0, 2);
  grid->setRowStretch(1, 2);
  grid->setRowStretch(2, 3);

  // The keys come from the UserRole data of column 0, not from the shown text, so the "(none)" row
  // gives an empty string.
  connect(crowded_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
    emit keysChosen(item->data(0, Qt::UserRole).toString());
  });
  connect(crowded_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    emit keysChosen(item->data(0, Qt::UserRole).toString());
  });
  connect(save_, &QPushButton::clicked, this, &StatisticsTab::saveFaultsRequested);
  // The page starts in the no-dictionary state, with the header reading "No dictionary open."
  showDictionary(nullptr);
}

void StatisticsTab::show_header(const Dictionary* d) {
  while (header_->rowCount() > 0) header_->removeRow(0);
  const auto row = [this](const QString& name, const QString& value, const char* object_name) {
    auto* label = new QLabel(value);
    label->setObjectName(QString::fromLatin1(object_name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    header_->addRow(name, label);
  };
  // A null dictionary and a file too short for a header each show a single row with no name, under
  // the same object name.
  if (d == nullptr) {
    row(QString(), tr("No dictionary open."), "headerNone");
    return;
  }
  const format::KeyIndexView& v = d->view();
  if (!v.has_header()) {
    row(QString(), tr("The file is shorter than a header (%1 bytes).").arg(v.file_size()),
        "headerNone");
    return;
  }
  const format::KeyIndexHeader& h = v.header();
  // Only the two known modes get a description; any other value is shown as its bare number.
  const QString mode = h.index_mode == format::kModeOffsets         ? tr("1 (record offsets)")
                       : h.index_mode == format::kModeRecordNumbers ? tr("2 (record numbers)")
                                                                    : QString::number(h.index_mode);
  // The label is shown in bold, so it is HTML-escaped first to keep its characters from being read
  // as markup; the contact row is plain text and needs no escaping.
  row(tr("Label"), QStringLiteral("<b>%1</b>").arg(from_cp1250(h.label).toHtmlEscaped()),
      "headerLabel");
  row(tr("Contact link"), from_cp1250(h.contact), "headerContact");
  row(tr("Records"), number(h.record_count), "headerRecords");
  row(tr("Index mode"), mode, "headerMode");
  row(tr("Nodes"), number(v.node_count()), "headerNodes");
  row(tr("File size"), tr("%1 bytes").arg(number(v.file_size())), "headerSize");
}

void StatisticsTab::showDictionary(const Dictionary* dictionary) {
  dictionary_ = dictionary;
  show_header(dictionary);
  // "Checking..." stays until showResult replaces it; with no dictionary the verdict stays empty.
  verdict_->setText(dictionary ? tr("Checking...") : QString());
  problems_->clear();
  chart_->setLengths({});
  crowded_->clear();
  faults_->clear();
  faults_count_->clear();
  save_->setEnabled(false);
  warnings_->clear();
  QStringList warnings;
  if (dictionary != nullptr) {
    // The warnings are one per line; empty lines are dropped, so a trailing newline adds no empty
    // item.
    warnings =
        QString::fromStdString(dictionary->warnings).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  warnings_->addItems(warnings);
  lists_->setTabText(1, warnings.isEmpty() ? tr("Warnings of the build")
                                           : tr("Warnings of the build (%1)").arg(warnings.size()));
  // When there are warnings, the page opens on the warnings tab; otherwise it opens on the faults
  // tab.
  lists_->setCurrentIndex(warnings.isEmpty() ? 0 : 1);
}

void StatisticsTab::showResult(const CheckResult& result) {
  if (dictionary_ == nullptr) return;
  const format::KeyIndexView& view = dictionary_->view();
  const format::VerifyReport& report = result.report;
  // The %n form lets translation pick singular or plural from report.total.
  verdict_->setText(report.sound() ? tr("Sound: every structural rule holds.")
                                   : tr("%n problem(s):", nullptr, static_cast<int>(report.total)));
  problems_->clear();
  for (const format::Problem& p : report.problems) {
    problems_->addItem(tr("offset %1: %2").arg(p.offset).arg(QString::fromStdString(p.message)));
  }
  // report.problems may hold fewer entries than report.total; for example, a total of 120 with 100
  // listed adds "... and 20 more".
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
    auto* item = new QTreeWidgetItem({keys.isEmpty() ? tr("(none)") : keys, number(c.entries)});
    item->setData(0, Qt::UserRole, keys);
    crowded_->addTopLevelItem(item);
  }
  faults_->clear();
  QList<QTreeWidgetItem*> rows;
  for (const PhoneFault& f : result.faults) {
    // The rows are built in a list and added in one call; the loop stops at kMaxFaultRows, so a
    // file with 6200 faults shows 5000 rows.
    if (rows.size() == kMaxFaultRows) break;
    rows << new QTreeWidgetItem({QString::number(f.record),
                                 QString::fromStdString(title_utf8(view, f.record)),
                                 QString::fromStdString(f.reason)});
  }
  faults_->addTopLevelItems(rows);
  faults_->resizeColumnToContents(0);
  faults_->resizeColumnToContents(1);
  // total counts every fault, not only the rows shown, and with 6200 faults the suffix reads "
  // (the first 5,000 shown; all are saved)".
  const auto total = static_cast<qulonglong>(result.faults.size());
  const QString shown = total > static_cast<qulonglong>(rows.size())
                            ? tr(" (the first %1 shown; all are saved)").arg(number(rows.size()))
                            : QString();
  if (!report.sound()) {
    // The counts come from a structure that is not sound.
    faults_count_->setText(tr("In a damaged file the entries the phone cannot reach are not "
                              "known; what the records show:%1")
                               .arg(shown));
  } else {
    // When the structure is sound, the two counts come from the statistics and the total comes
    // from result.faults.
    faults_count_->setText(
        tr("%1 without key digits, %2 dropped duplicates; %3 in all%4")
            .arg(number(s.without_key_digits), number(s.not_in_trie), number(total), shown));
  }
  lists_->setTabText(0, tr("What the phone will get wrong (%1)").arg(number(total)));
  // Saving is offered only when there is at least one fault, including those past the shown rows.
  save_->setEnabled(total > 0);
}

}  // namespace xv::xv2view
