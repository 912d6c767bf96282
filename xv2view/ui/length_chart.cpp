#include "xv2view/ui/length_chart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCursor>
#include <QLocale>
#include <QLogValueAxis>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace xv::xv2view {

namespace {
constexpr std::size_t kBars = 10;  // lengths 1..9, then 10 and more
constexpr double kAxisStart = 0.5;

QString length_name(std::size_t index) {
  return index + 1 < kBars ? QString::number(index + 1) : QStringLiteral("%1+").arg(kBars);
}
}  // namespace

LengthChart::LengthChart(QWidget* parent)
    // The chart given here, which the view owns: setChart() would let go of
    // the default chart without deleting it.
    : QChartView(new QChart, parent),
      bars_(kBars, 0),
      set_(new QBarSet(tr("key sequences"))),
      count_axis_(new QLogValueAxis) {
  setObjectName(QStringLiteral("lengthChart"));
  setMinimumSize(320, 190);
  setRenderHint(QPainter::Antialiasing);

  QChart* chart = this->chart();
  chart->legend()->hide();
  chart->setMargins(QMargins(2, 2, 2, 2));
  chart->setBackgroundRoundness(0);
  auto* series = new QBarSeries;
  series->append(set_);
  chart->addSeries(series);

  auto* lengths = new QBarCategoryAxis;
  QStringList names;
  for (std::size_t i = 0; i < kBars; ++i) names << length_name(i);
  lengths->append(names);
  lengths->setTitleText(tr("entries on the same keys"));
  lengths->setTruncateLabels(false);  // "10+" whole, not "1..."
  chart->addAxis(lengths, Qt::AlignBottom);
  series->attachAxis(lengths);

  count_axis_->setBase(10);
  count_axis_->setLabelFormat(QStringLiteral("%.0f"));
  count_axis_->setMinorTickCount(-1);
  count_axis_->setTitleText(tr("key sequences"));
  chart->addAxis(count_axis_, Qt::AlignLeft);
  series->attachAxis(count_axis_);

  connect(set_, &QBarSet::hovered, this, [this](bool status, int index) {
    if (status)
      QToolTip::showText(QCursor::pos(), barToolTip(index), this);
    else
      QToolTip::hideText();
  });
  setLengths({});
}

void LengthChart::setLengths(const std::map<std::uint64_t, std::uint64_t>& lengths) {
  bars_.assign(kBars, 0);
  for (const auto& [length, count] : lengths) {
    if (length == 0) continue;
    bars_[std::min<std::size_t>(static_cast<std::size_t>(length), kBars) - 1] += count;
  }
  // A logarithmic axis has no zero: the axis starts at 0.5, so that a bar
  // of 1 shows, and an empty bar is drawn at its start, with no height.
  set_->remove(0, set_->count());
  for (const std::uint64_t count : bars_) {
    set_->append(count == 0 ? kAxisStart : static_cast<double>(count));
  }
  const double top = static_cast<double>(*std::max_element(bars_.begin(), bars_.end()));
  count_axis_->setRange(kAxisStart, std::max(10.0, std::pow(10.0, std::ceil(std::log10(top + 1)))));
}

QString LengthChart::barToolTip(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= kBars) return {};
  const auto i = static_cast<std::size_t>(index);
  const QString count = QLocale().toString(static_cast<qulonglong>(bars_[i]));
  return i + 1 < kBars ? tr("%1 key sequences with %2 entries each").arg(count).arg(i + 1)
                       : tr("%1 key sequences with %2 or more entries each").arg(count).arg(kBars);
}

}  // namespace xv::xv2view
