/*
 * Checks markup_to_text on a table of named cases covering tags, line breaks for each markup kind,
 * entities, comments, script and style, and input that is cut off.
 */
#include "sources/formats/markup.h"

#include <gtest/gtest.h>

namespace xv::sources {
namespace {

struct MarkupCase {
  const char* name;
  Markup kind;
  const char* markup;
  const char* text;
};

TEST(MarkupToText, Table) {
  // Each case gives the markup kind, the input and the exact text expected; in the xdxf case <tr>
  // adds no break because it is not an XDXF block, while <ex> adds a break before and after.
  const MarkupCase cases[] = {
      {"tags dropped", Markup::html, "<b>big</b> <i class=\"x\">cat</i>", "big cat"},
      {"br and block ends break lines", Markup::html, "a<br>b<br/>c<BR />d<p>e</p>f<div>g</div>",
       "a\nb\nc\nd\ne\nf\ng\n"},
      {"html source line breaks are spaces", Markup::html, "a\nb\r\nc", "a b  c"},
      {"pango line breaks stay", Markup::pango, "<span foreground=\"red\">a</span>\nb", "a\nb"},
      {"xdxf", Markup::xdxf, "<k>kot</k>\n<tr>kɔt</tr> <dtrn>cat</dtrn><ex>a cat</ex>",
       "kot\nkɔt cat\na cat\n"},
      {"xml entities", Markup::html, "&lt;a&gt; &amp; &quot;b&quot; &apos;c&apos;",
       "<a> & \"b\" 'c'"},
      {"numeric entities", Markup::html, "&#65;&#x142;&#X17C;&#160;!", "Ałż !"},
      {"html names", Markup::html, "a&nbsp;b&mdash;c&hellip;&shy;d", "a b—c…d"},
      {"unknown or broken entities kept", Markup::html, "&foo; & &#xZZ; &#0; &amp",
       "&foo; & &#xZZ; &#0; &amp"},
      {"a lone < is text", Markup::html, "a < b <= c", "a < b <= c"},
      {"comments dropped", Markup::html, "a<!-- <b>x</b> -->b<!-- cut", "ab"},
      {"script and style dropped", Markup::html,
       "a<script>if (x < y) alert(1)</script>b<STYLE>p{}</STYLE>c", "abc"},
      {"a tag cut short ends the text", Markup::html, "cat<b class=", "cat"},
      {"processing instruction", Markup::xdxf, "<?xml version=\"1.0\"?>cat", "cat"},
  };
  // The case name is printed with any mismatch so the failing row can be found in the table.
  for (const MarkupCase& c : cases) {
    EXPECT_EQ(markup_to_text(c.markup, c.kind), c.text) << c.name;
  }
}

}  // namespace
}  // namespace xv::sources
