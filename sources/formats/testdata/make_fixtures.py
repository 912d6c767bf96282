#!/usr/bin/env python3
"""Regenerates the committed fixtures of sources/formats/testdata (run from anywhere).
The tests hold the rows and entries written here, as their expected values."""

import datetime
import os
import sys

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
    dictd()
    stardict()
