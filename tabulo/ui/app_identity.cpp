#include "tabulo/ui/app_identity.h"

#include <QPixmap>

namespace {
#include "tabulo.xpm"
}

namespace xv::tabulo {

QString application_name() { return QStringLiteral("Tabulo"); }

QString version_text() {
  return QStringLiteral("%1.%2").arg(xv::kVersionMajor).arg(xv::kVersionMinor);
}

QString window_caption() { return application_name() + QStringLiteral(" ver. ") + version_text(); }

QIcon application_icon() { return QIcon(QPixmap(tabulo_xpm)); }

}  // namespace xv::tabulo
