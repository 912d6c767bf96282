#include "xv2view/ui/app_icon.h"

// Q_INIT_RESOURCE names a function in the global namespace.
static void register_resources() { Q_INIT_RESOURCE(xv2view); }

namespace xv::xv2view {

QIcon application_icon() {
  register_resources();
  return QIcon(QStringLiteral(":/xv2view.png"));
}

}  // namespace xv::xv2view
