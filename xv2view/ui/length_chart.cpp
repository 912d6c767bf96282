#include "xv2view/ui/length_chart.h"

#include <QPainter>

#include <algorithm>

namespace xv::xv2view {

namespace {
constexpr std::size_t kBars = 10;  // lengths 1..9, then 10 and more
}

LengthChart::LengthChart(QWidget* parent) : QWidget(parent), bars_(kBars, 0) {
  setMinimumSize(320, 170);
  setObjectName(QStringLiteral("lengthChart"));
}

void LengthChart::setLengths(const std::map<std::uint64_t, std::uint64_t>& lengths) {
  bars_.assign(kBars, 0);
  for (const auto& [length, count] : lengths) {
    if (length == 0) continue;
    bars_[std::min<std::size_t>(static_cast<std::size_t>(length), kBars) - 1] += count;
  }
  update();
}

void LengthChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QFontMetrics fm = fontMetrics();
  const int label_height = fm.height() + 4;
  const QRect area = rect().adjusted(8, label_height + 4, -8, -(2 * label_height + 6));
  const std::uint64_t top =
      std::max<std::uint64_t>(1, *std::max_element(bars_.begin(), bars_.end()));
  const double slot = static_cast<double>(area.width()) / static_cast<double>(kBars);
  const QColor bar = palette().color(QPalette::Highlight);
  for (std::size_t i = 0; i < kBars; ++i) {
    const int x = area.left() + static_cast<int>(slot * static_cast<double>(i));
    const int w = std::max(2, static_cast<int>(slot) - 6);
    const int h = static_cast<int>(static_cast<double>(area.height()) *
                                   static_cast<double>(bars_[i]) / static_cast<double>(top));
    const QRect r(x + 3, area.bottom() - h, w, h);
    p.fillRect(r, bar);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(x, r.top() - label_height, static_cast<int>(slot), label_height),
               Qt::AlignHCenter | Qt::AlignBottom, QString::number(bars_[i]));
    p.drawText(QRect(x, area.bottom() + 2, static_cast<int>(slot), label_height), Qt::AlignHCenter,
               i + 1 < kBars ? QString::number(i + 1) : QStringLiteral("%1+").arg(kBars));
  }
  p.drawText(QRect(0, area.bottom() + label_height + 4, width(), label_height), Qt::AlignHCenter,
             tr("entries sharing their keys (length of the candidate list)"));
}

}  // namespace xv::xv2view
