// A bar chart (Qt Charts) of how many key sequences have a candidate list
// of each length: one bar for lengths 1 to 9 each and one for 10 and more,
// on a logarithmic count axis (a large dictionary has millions of lists of
// one entry and a few of fifty); each bar tells its count as a tooltip.
#pragma once

#include <QChartView>

#include <cstdint>
#include <map>
#include <vector>

class QBarSet;
class QLogValueAxis;

namespace xv::xv2view {

class LengthChart : public QChartView {
  Q_OBJECT

 public:
  explicit LengthChart(QWidget* parent = nullptr);

  // List length -> number of key sequences with a list that long.
  void setLengths(const std::map<std::uint64_t, std::uint64_t>& lengths);

  // The bars as drawn: counts for lengths 1..9 and for 10 or more.
  const std::vector<std::uint64_t>& bars() const { return bars_; }
  // The tooltip of bar `index`.
  QString barToolTip(int index) const;
  QLogValueAxis* countAxis() const { return count_axis_; }

  QSize sizeHint() const override { return {420, 220}; }

 private:
  std::vector<std::uint64_t> bars_;
  QBarSet* set_;
  QLogValueAxis* count_axis_;
};

}  // namespace xv::xv2view
