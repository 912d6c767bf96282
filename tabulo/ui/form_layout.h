#pragma once
// The main window as its form was drawn: every control's object name, the
// control it lies in and its rectangle in twips (1/1440 inch; 15 twips make
// one pixel at 96 dots per inch). The window places its controls from this
// table, and its test checks the window against it.

#include <QRect>

#include <array>

namespace xv::tabulo::form {

inline constexpr int kTwipsPerPixel = 15;

struct Place {
  const char* name;              // the control's objectName
  const char* container;         // the objectName of the widget it lies in
  int left, top, width, height;  // twips

  // The rectangle in pixels, rounded to the nearest.
  QRect pixels() const {
    const auto px = [](int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; };
    return QRect(px(left), px(top), px(width), px(height));
  }
};

inline constexpr Place kWindow{"frmMain", "", 0, 0, 5265, 2760};  // the client area
inline constexpr Place kHelpButton{"cmdhelp", "frmMain", 4990, 0, 255, 255};
inline constexpr Place kFrame{"fraMain", "frmMain", 0, 0, 5175, 1935};
inline constexpr Place kDatabaseLabel{"lblDBPath", "fraMain", 120, 240, 1935, 255};
inline constexpr Place kDatabasePath{"txtDBPath", "fraMain", 120, 480, 4815, 315};
inline constexpr Place kOutputLabel{"lblXV1Path", "fraMain", 120, 960, 2055, 255};
inline constexpr Place kOutputPath{"txtXV1Path", "fraMain", 120, 1200, 4815, 315};
inline constexpr Place kExportButton{"cmdLexon_xv1", "frmMain", 4080, 2160, 1095, 495};

inline constexpr std::array kControls = {kHelpButton,  kFrame,      kDatabaseLabel, kDatabasePath,
                                         kOutputLabel, kOutputPath, kExportButton};

// The focus order: export, database path, output path, help, and round.
inline constexpr std::array kFocusOrder = {kExportButton, kDatabasePath, kOutputPath, kHelpButton};

}  // namespace xv::tabulo::form
