#pragma once
// The text of the "?" box: where the paths go and what the database must hold.

#include <QString>
#include <QStringList>

namespace xv::tabulo {

// "Mała pomoc, ale zawsze pomoc ;-)"
QString help_title();

// The box's lines in order; an empty string is an empty line. The last lines
// are the sign-off: program and version, and where the .xv1 file goes next.
QStringList help_lines();

// help_lines() joined by "\n", no break before the first line or after the
// last. The lines were once joined by CR LF for a Windows message box; Qt
// breaks lines at LF on every platform and would show the CR, so LF it is.
QString help_text();

}  // namespace xv::tabulo
