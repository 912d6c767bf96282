// Dictionary markup reduced to its text: StarDict's HTML (h), Pango (g) and
// XDXF (x) entries.
//
// Tags are dropped, entities decoded (the XML five, &nbsp; as a space,
// numeric ones and a few common HTML names), comments and the contents of
// <script> and <style> dropped. <br> and the start and end of block
// elements (p, div, li, tr, h1..h6, ...) become line breaks. In HTML a line
// break in the source is white space; in Pango markup and XDXF it is a line
// break.
#pragma once

#include <string>
#include <string_view>

namespace xv::sources {

enum class Markup { html, pango, xdxf };

std::string markup_to_text(std::string_view markup, Markup kind);

}  // namespace xv::sources
