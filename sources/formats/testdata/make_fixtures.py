#!/usr/bin/env python3
"""Regenerates the committed fixtures of sources/formats/testdata (run from anywhere).
The tests hold the rows and entries written here, as their expected values."""

import datetime
import os
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fixture_writers import (write_dictd, write_ods_sheets, write_stardict,  # noqa: E402
                             write_xlsx_sheets)

HERE = os.path.dirname(os.path.abspath(__file__))

HEADER = ["TitleLexon", "TextLexon", "Title", "Count", "Ratio", "Added", "Checked"]
ROWS = [
    ["kot", "cat", "Kot", 3, 2.5, datetime.date(2024, 1, 5), True],
    ["żółw", "tortoise\nturtle", "Żółw", 12, 0.1, None, False],
    ["pies", "  dog  and  hound ", None, 100000000000, -1.25, datetime.date(1999, 12, 31), None],
    ["", "no title", "x", 0, 42.0, None, None],
]


def spreadsheets():
    # The sheet named Dictionary (in any case) is read, wherever it stands.
    sheets = [("Notes", [["about"], ["not this sheet"]]), ("dictionary", [HEADER] + ROWS)]
    write_ods_sheets(os.path.join(HERE, "sample.ods"), sheets)
    write_xlsx_sheets(os.path.join(HERE, "sample.xlsx"), sheets)
    # Without one, the first sheet.
    sheets = [("Words", [["TitleLexon", "TextLexon"], ["ala", "ma kota"]]), ("Other", [["no"]])]
    write_ods_sheets(os.path.join(HERE, "first.ods"), sheets)
    write_xlsx_sheets(os.path.join(HERE, "first.xlsx"), sheets)


def _rezip(source, path, replace):
    """A copy of the archive `source` with members replaced (name -> text)."""
    with zipfile.ZipFile(source) as z:
        members = {n: z.read(n) for n in z.namelist()}
    members.update({n: t.encode("utf-8") for n, t in replace.items()})
    with zipfile.ZipFile(path, "w") as out:
        for name, data in members.items():
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_STORED if name == "mimetype" else zipfile.ZIP_DEFLATED
            out.writestr(info, data)


def features():
    """What other writers put in workbooks: inline strings, rich text, formula
    results of every type, cells without references, built-in number formats,
    the 1904 date system (.xlsx); spans, links, comments, repeated rows and
    cells, values without their text (.ods)."""
    base = os.path.join(HERE, "features-base.xlsx")
    write_xlsx_sheets(base, [("Dictionary", [["x"]])])
    with zipfile.ZipFile(base) as z:
        workbook = z.read("xl/workbook.xml").decode()
        styles = z.read("xl/styles.xml").decode()
    workbook = workbook.replace("<sheets>", '<workbookPr date1904="1"/><sheets>')
    styles = styles.replace('<cellXfs count="2">', '<cellXfs count="5">').replace(
        "</cellXfs>",
        '<xf numFmtId="14" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
        '<xf numFmtId="10" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
        '<xf numFmtId="4" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
        "</cellXfs>")
    main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
    sheet = (
        '<?xml version="1.0" encoding="UTF-8"?>\n<worksheet xmlns="%s"><sheetData>'
        '<row r="1"><c r="A1" t="inlineStr"><is><t>inline</t></is></c><c r="B1" t="s"><v>0</v></c>'
        '<c r="C1" t="str"><f>"a"&amp;"b"</f><v>ab</v></c><c r="D1"><f>1+1</f><v>2</v></c>'
        '<c r="E1" t="b"><f>TRUE()</f><v>1</v></c><c r="F1" t="e"><f>1/0</f><v>#DIV/0!</v></c></row>'
        '<row r="2"><c r="A2" s="2"><v>45296</v></c><c r="B2" s="3"><v>0.5</v></c>'
        '<c r="C2" s="4"><v>1234.5</v></c><c><v>7</v></c><c r="F2" t="s"><v>1</v></c></row>'
        '<row r="5"><c r="B5" t="n"><v>3.0</v></c><c r="C5" t="inlineStr"><is><r><t>a</t></r>'
        "<r><t>_x000D_b</t></r><rPh><t>hint</t></rPh></is></c></row>"
        "</sheetData></worksheet>" % main)
    shared = (
        '<?xml version="1.0" encoding="UTF-8"?>\n<sst xmlns="%s"><si><r><rPr><b/></rPr><t>rich </t></r>'
        '<r><t xml:space="preserve">text</t></r></si><si><t>two\nlines</t></si></sst>' % main)
    _rezip(base, os.path.join(HERE, "features.xlsx"), {
        "xl/workbook.xml": workbook, "xl/styles.xml": styles,
        "xl/worksheets/sheet1.xml": sheet, "xl/sharedStrings.xml": shared})
    os.remove(base)

    base = os.path.join(HERE, "features-base.ods")
    write_ods_sheets(base, [("Dictionary", [["x"]])])
    with zipfile.ZipFile(base) as z:
        content = z.read("content.xml").decode()
    start = content.index('<table:table table:name="Dictionary">')
    end = content.index("</table:table>") + len("</table:table>")
    table = (
        '<table:table table:name="Dictionary"><table:table-column table:number-columns-repeated="3"/>'
        '<table:table-row><table:table-cell office:value-type="string"><text:p>a <text:span>b</text:span>'
        '<text:a xlink:href="http://x">c</text:a></text:p><office:annotation><text:p>note</text:p>'
        "</office:annotation></table:table-cell>"
        '<table:table-cell office:value-type="boolean" office:boolean-value="true"/>'
        '<table:table-cell office:value-type="percentage" office:value="0.5"><text:p>50%</text:p>'
        "</table:table-cell></table:table-row>"
        '<table:table-row table:number-rows-repeated="2"><table:table-cell table:number-columns-repeated="2" '
        'office:value-type="string"><text:p>rep</text:p></table:table-cell></table:table-row>'
        '<table:table-row table:number-rows-repeated="3"><table:table-cell table:number-columns-repeated="1024"/>'
        "</table:table-row>"
        '<table:table-row><table:covered-table-cell/><table:table-cell office:value-type="float" '
        'office:value="2.5"/><table:table-cell office:value-type="string"><text:p>x<text:tab/>y'
        "<text:line-break/>z</text:p><text:p/></table:table-cell></table:table-row>"
        '<table:table-row table:number-rows-repeated="1048000"><table:table-cell '
        'table:number-columns-repeated="1024"/></table:table-row></table:table>')
    content = content[:start] + table + content[end:]
    content = content.replace("<office:document-content ",
                              '<office:document-content xmlns:xlink="http://www.w3.org/1999/xlink" ')
    _rezip(base, os.path.join(HERE, "features.ods"), {"content.xml": content})
    os.remove(base)


def dictd():
    info = [("short", "Sample Polish-English dictionary"),
            ("url", "https://example.org/sample\n")]
    entries = [
        ("kot", "kot /kɔt/\ncat\n  tomcat  \n"),
        ("pies", "pies\n    dog\n\n    hound\n"),
        ("A & R man", "A & R man /a ɛr man/ <n>\ndyrektor   artystyczny\n"),
        (";", ";\n;\nśrednik\n"),
        ("Łódź", "Łódź\n  city in Poland\r\n"),
        ("zażółć", "zażółć\n" + "gęślą jaźń\n" * 6),
    ]
    # An index of search keys (lower case, no punctuation), as dictfmt makes
    # by default; the text in chunks of 40 bytes.
    keys = ["kot", "pies", "a r man", "", "łódź", "zażółć"]
    write_dictd(os.path.join(HERE, "sample"), entries, info=info, chunk_length=40, keys=keys)
    # A plain .dict, the headword kept in a fourth column.
    write_dictd(os.path.join(HERE, "plain"), entries[:3], dictzip=False,
                keys=keys[:3], original_column=True)


def stardict():
    write_stardict(os.path.join(HERE, "star_m"), [
        ("kot", "cat\n  tomcat"),
        ("pies", "pies\ndog"),
        ("żółw", "tortoise"),
    ], sametypesequence="m", bookname="Sample m")
    write_stardict(os.path.join(HERE, "star_h"), [
        ("kot", "<b>kot</b><br>cat &amp; tomcat<br/><i>zool.</i> &lt;n&gt;"),
        ("dom", "<div>house</div><div>home&nbsp;&#x41;&#66;</div>\n<p>a\nb</p>"),
    ], sametypesequence="h", dictzip=False, idx_gz=True, bookname="Sample h")
    write_stardict(os.path.join(HERE, "star_mixed"), [
        ("kot", [("t", "kɔt"), ("m", "cat"), ("W", b"\x00\x01RIFF")]),
        ("pies", [("g", "<span foreground=\"blue\">dog</span>\nhound"), ("x", "<k>pies</k>\n<dtrn>dog</dtrn>")]),
    ], sametypesequence=None, offset_bits=64, bookname="Sample mixed",
        ifo_extra=[("author", "Test"), ("description", "Mixed types<br>64-bit offsets")])


if __name__ == "__main__":
    spreadsheets()
    features()
    dictd()
    stardict()
