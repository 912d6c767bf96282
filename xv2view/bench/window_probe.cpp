// Measures xv2view's window for the benchmarks (bench/xv2view_bench.py);
// prints one line of JSON. The window is the program's own, on Qt's
// offscreen platform.
//
//   xv2view_window_probe first-view FILE   opens FILE and exits as soon as the phone
//                                   has painted it: open_s from openFile() to
//                                   that paint (the process's wall time is
//                                   taken by the caller)
//   xv2view_window_probe keys FILE          then types the keys of 60 titles spread
//                                   over the file, one press at a time (each
//                                   timed: list looked up and window
//                                   painted), waits for the checks and
//                                   statistics, and reports the peak of
//                                   memory beyond the mapping (RssAnon)
#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "format/folding.h"
#include "xv2view/ui/main_window.h"
#include "xv2view/ui/phone_panel.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// RssAnon of this process in bytes (memory not backed by a file).
std::uint64_t anonymous_bytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("RssAnon:", 0) == 0) return std::stoull(line.substr(8)) * 1024;
  }
  return 0;
}

// Samples anonymous_bytes() every 2 ms on a thread of its own.
class PeakSampler {
 public:
  PeakSampler()
      : thread_([this] {
          while (!stop_) {
            peak_ = std::max(peak_.load(), anonymous_bytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
          }
        }) {}
  ~PeakSampler() { finish(); }
  std::uint64_t finish() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return peak_;
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> peak_{0};
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: xv2view_window_probe first-view|keys FILE\n");
    return 2;
  }
  const std::string mode = argv[1];
  const std::string file = argv[2];

  qputenv("QT_QPA_PLATFORM", "offscreen");
  PeakSampler sampler;
  QApplication app(argc, argv);
  xv::xv2view::MainWindow window;
  window.show();
  QApplication::processEvents();
  auto* phone = window.phonePanel();

  const auto open_start = Clock::now();
  double open_s = 0;
  std::uint64_t anon_at_view = 0;  // memory beyond the mapping when the phone first shows
  QObject::connect(&window, &xv::xv2view::MainWindow::openFailed, [](const QString& message) {
    std::fprintf(stderr, "xv2view_window_probe: %s\n", qPrintable(message));
    std::_Exit(1);
  });
  QObject::connect(&window, &xv::xv2view::MainWindow::dictionaryShown, [&] {
    window.repaint();  // the phone painted with the dictionary
    open_s = seconds_since(open_start);
    anon_at_view = anonymous_bytes();
    if (mode == "first-view") {
      std::printf("{\"open_s\": %.6f}\n", open_s);
      std::fflush(stdout);
      std::_Exit(0);  // without waiting for the checks that have started
    }
    QApplication::exit(0);
  });
  window.openFile(QString::fromStdString(file));
  if (QApplication::exec() != 0) return 1;

  // Keys of titles spread over the file, pressed one at a time.
  const auto& view = window.dictionary()->view();
  std::vector<std::string> words;
  for (std::uint32_t i = 0; i < 60 && view.record_count() > 0; ++i) {
    const auto record =
        view.record(static_cast<std::uint32_t>(std::uint64_t{view.record_count()} * i / 60));
    if (!record) continue;
    if (auto digits = xv::format::title_digits(record->title); digits && !digits->empty()) {
      words.push_back(xv::format::keys_from_digits(*digits));
    }
  }
  std::vector<double> press_ms, lookup_ms;  // with painting, and before it
  for (const std::string& keys : words) {
    for (const char key : keys) {
      const auto start = Clock::now();
      QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (key - '0'), Qt::NoModifier,
                      QString(QChar(key)));
      QApplication::sendEvent(phone, &press);
      lookup_ms.push_back(seconds_since(start) * 1000);
      window.repaint();
      press_ms.push_back(seconds_since(start) * 1000);
    }
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(phone, &escape);
  }
  const auto checks_start = Clock::now();
  bool checked = false;
  QObject::connect(&window, &xv::xv2view::MainWindow::checksShown, [&] {
    checked = true;
    QApplication::exit(0);
  });
  QApplication::exec();
  const double checks_s = seconds_since(checks_start);
  const std::uint64_t peak = sampler.finish();
  std::sort(press_ms.begin(), press_ms.end());
  std::sort(lookup_ms.begin(), lookup_ms.end());
  const auto at = [](const std::vector<double>& v, double q) {
    return v.empty() ? 0.0 : v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
  };
  std::printf(
      "{\"open_s\": %.6f, \"presses\": %zu, \"press_ms_median\": %.3f, \"press_ms_p99\": %.3f, "
      "\"press_ms_max\": %.3f, \"lookup_ms_median\": %.3f, \"lookup_ms_max\": %.3f, "
      "\"checks_s\": %.3f, \"checked\": %s, \"anon_at_view_bytes\": %llu, \"anon_peak_bytes\": "
      "%llu}\n",
      open_s, press_ms.size(), at(press_ms, 0.5), at(press_ms, 0.99), at(press_ms, 1.0),
      at(lookup_ms, 0.5), at(lookup_ms, 1.0), checks_s, checked ? "true" : "false",
      static_cast<unsigned long long>(anon_at_view), static_cast<unsigned long long>(peak));
  std::fflush(stdout);
  std::_Exit(0);
}
