#pragma once
// Who the program is: its name, version, caption and icon.

#include <QIcon>
#include <QString>

#include "common/xv_version.h"

namespace xv::tabulo {

// "Tabulo": the application name and the title of the export's boxes.
QString application_name();

// "1.0": major and minor in decimal, without leading zeros.
QString version_text();

// "Tabulo ver. 1.0": the caption of the main window.
QString window_caption();

// The 32 x 32, 16-colour keypad icon of the program and its window.
// Needs a QGuiApplication.
QIcon application_icon();

}  // namespace xv::tabulo
