// The application's icon, from the resources compiled into the library.
#pragma once

#include <QIcon>

namespace xv::xv2view {

// Registers the library's resources (a static library's are dropped by the
// linker unless something names them) and returns the icon.
QIcon application_icon();

}  // namespace xv::xv2view
