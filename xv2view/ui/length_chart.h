// A painted bar chart of how many key sequences have a candidate list of
// each length: one bar for lengths 1 to 9 each and one for 10 and more.
#pragma once

#include <QWidget>

#include <cstdint>
#include <map>
#include <vector>

namespace xv::xv2view {

class LengthChart : public QWidget {
  Q_OBJECT

 public:
  explicit LengthChart(QWidget* parent = nullptr);

  // List length -> number of key sequences with a list that long.
  void setLengths(const std::map<std::uint64_t, std::uint64_t>& lengths);

  // The bars as drawn: counts for lengths 1..9 and for 10 or more.
  const std::vector<std::uint64_t>& bars() const { return bars_; }

  QSize sizeHint() const override { return {420, 200}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<std::uint64_t> bars_;
};

}  // namespace xv::xv2view
