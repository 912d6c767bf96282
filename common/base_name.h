// The base-name rule of keyindex, which linepack follows for its default
// output name: a path is cut at the first '.' of its last component. A dot
// that starts the component does not count (".hidden" stays whole), and the
// folders before the last '/' are never cut ("my.dicts/words.v2.xv1" gives
// "my.dicts/words").
#pragma once

#include <string_view>

namespace xv {

// `path` up to the first '.' of its last component (all of it without one).
std::string_view base_name(std::string_view path);

// The folder `path` names its file in: what comes before its last '/', "."
// for a name without one, "/" for a file at the root.
std::string_view parent_folder(std::string_view path);

}  // namespace xv
