#!/usr/bin/env python3
"""The benchmark's Access database for Tabulo: a Jet 4 (Access 2000) file
whose table Dictionary holds N generated rows, written without Access.

  gen_access.py N OUT.mdb [--seed S] [--template EMPTY.mdb]

The template (by default tabulo/testdata/dictionary_empty.mdb: table
Dictionary with ID AutoNumber, Title Text(255), TitleLexon Text(255),
TextLexon Memo, no rows) is copied whole; the rows go into data pages
appended to it, the table's usage map is pointed at them and its row count
set. Rows: Title a generated word of 1-12 letters (Polish letters, 10%
capitalised, some two-word and hyphenated titles), TitleLexon the Title in
lower case, TextLexon 20-400 characters of generated words. Text is stored as
Access stores it: "Unicode compressed" (one byte per character after FF FE)
when every character is in U+0001-U+00FF, else UTF-16LE; each memo as a row
of a long-value page. The same arguments always give the same bytes.

Only what a reader needs is written: the table's indexes (the primary key on
ID) stay empty, as does the database's own free-space bookkeeping.
"""

import argparse
import os
import struct
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_data import Rng, make_title, text_pool  # noqa: E402

PAGE = 4096
DATA_PAGE = 0x01
TDEF_PAGE = 0x02
USAGE_MAP_PAGE = 0x05
ROW_COUNT_OFFSET = 12  # Jet 4 data page: type, 1, free space, tdef page, 4 unknown, row count
MEMO_SINGLE_ROW = 0x40000000  # the memo is one row of a long-value page
MAP_BITS = (PAGE - 4) * 8  # pages one usage-map page covers


def u16(buf, at):
    return struct.unpack_from("<H", buf, at)[0]


def u32(buf, at):
    return struct.unpack_from("<I", buf, at)[0]


class Table:
    """Where a table's definition (TDEF page) says its columns and maps are."""

    def __init__(self, db, name):
        for number in range(len(db) // PAGE):
            page = db[number * PAGE:(number + 1) * PAGE]
            if page[0] != TDEF_PAGE:
                continue
            columns = self.columns_of(page)
            if [c for c in columns if c["name"].lower() == name.lower()] or \
               "titlelexon" in [c["name"].lower() for c in columns]:
                self.page = number
                self.columns = columns
                self.usage_map = u32(page, 55)
                return
        raise SystemExit(f"gen_access: no table {name} in the template")

    @staticmethod
    def columns_of(page):
        num_cols = u16(page, 45)
        num_real_idx = u32(page, 51)
        at = 63 + 12 * num_real_idx
        columns = []
        for c in range(num_cols):
            e = page[at + 25 * c:at + 25 * (c + 1)]
            columns.append(dict(type=e[0], number=u16(e, 5), var_index=u16(e, 7), flags=e[15],
                                fixed_offset=u16(e, 21), size=u16(e, 23)))
        at += 25 * num_cols
        for c in columns:
            length = u16(page, at)
            c["name"] = page[at + 2:at + 2 + length].decode("utf-16-le")
            at += 2 + length
        return columns


def stored_text(s):
    """A text value as Access stores it (Unicode compression when it can)."""
    if s and all(0 < ord(ch) < 0x100 for ch in s):
        return b"\xff\xfe" + s.encode("latin-1")
    return s.encode("utf-16-le")


def row(columns, values):
    """A Jet 4 row: column count, fixed columns, variable columns, end of
    data, the variable columns' offsets last to first, their count, null mask."""
    fixed = [c for c in columns if c["flags"] & 0x01]
    variable = sorted((c for c in columns if not c["flags"] & 0x01), key=lambda c: c["var_index"])
    out = bytearray(struct.pack("<H", len(columns)))
    fixed_size = max((c["fixed_offset"] + c["size"] for c in fixed), default=0)
    out += bytes(fixed_size)
    for c in fixed:
        at = 2 + c["fixed_offset"]
        out[at:at + c["size"]] = values[c["name"]]
    offsets = []
    for c in variable:
        offsets.append(len(out))
        out += values[c["name"]]
    out += struct.pack("<H", len(out))  # end of data
    for offset in reversed(offsets):
        out += struct.pack("<H", offset)
    out += struct.pack("<H", len(variable))
    mask = bytearray((len(columns) + 7) // 8)
    for c in columns:  # every value is present
        mask[c["number"] // 8] |= 1 << (c["number"] % 8)
    return bytes(out + mask)


LVAL = struct.unpack("<I", b"LVAL")[0]  # a long-value page names no table, but this


class PageBuilder:
    """A data page (or a long-value page) filled row by row; its number in
    the file is fixed when it is started."""

    def __init__(self, number, owner):
        self.number = number
        self.owner = owner
        self.rows = []

    def fits(self, new_row):
        used = sum(len(r) for r in self.rows) + len(new_row)
        return ROW_COUNT_OFFSET + 2 + 2 * (len(self.rows) + 1) + used <= PAGE

    def add(self, new_row):
        self.rows.append(new_row)
        return len(self.rows) - 1

    def bytes(self):
        page = bytearray(PAGE)
        page[0], page[1] = DATA_PAGE, 0x01
        struct.pack_into("<I", page, 4, self.owner)
        struct.pack_into("<H", page, ROW_COUNT_OFFSET, len(self.rows))
        end = PAGE
        for i, r in enumerate(self.rows):
            end -= len(r)
            page[end:end + len(r)] = r
            struct.pack_into("<H", page, ROW_COUNT_OFFSET + 2 + 2 * i, end)
        struct.pack_into("<H", page, 2, end - (ROW_COUNT_OFFSET + 2 + 2 * len(self.rows)))
        return bytes(page)


class Pages:
    """The pages appended to the template, in file order."""

    def __init__(self, first):
        self.first = first
        self.pages = []

    def start(self, owner):
        page = PageBuilder(self.first + len(self.pages), owner)
        self.pages.append(page)
        return page


def entries(count, seed):
    """(Title, TextLexon) pairs: titles from linepack's generator, texts of
    20-400 characters cut from a pool of generated words."""
    rng = Rng(seed)
    text_rng = Rng(seed + 1)
    pool = text_pool(text_rng).decode("cp1250")
    for _ in range(count):
        title = make_title(rng).decode("cp1250")
        length = 20 + text_rng.below(381)
        start = text_rng.below(len(pool) - length)
        yield title, pool[start:start + length]


def generate(count, out_path, seed, template):
    db = bytearray(open(template, "rb").read())
    table = Table(db, "Dictionary")
    by_name = {c["name"].lower(): c for c in table.columns}
    first_page = len(db) // PAGE
    pages = Pages(first_page)
    data = pages.start(table.page)
    # Memos go to long-value pages, one row each, as Access puts a memo
    # that does not fit its row's share of the page.
    long_values = pages.start(LVAL)
    text_bytes = 0
    for number, (title, text) in enumerate(entries(count, seed), start=1):
        lexon = title.lower()
        memo = stored_text(text)
        if not long_values.fits(memo):
            long_values = pages.start(LVAL)
        memo_row = long_values.add(memo)
        values = {
            by_name["id"]["name"]: struct.pack("<i", number),
            by_name["title"]["name"]: stored_text(title),
            by_name["titlelexon"]["name"]: stored_text(lexon),
            by_name["textlexon"]["name"]: struct.pack("<II", len(memo) | MEMO_SINGLE_ROW,
                                                      long_values.number << 8 | memo_row) + bytes(4),
        }
        r = row(table.columns, values)
        if not data.fits(r):
            data = pages.start(table.page)
        data.add(r)
        text_bytes += 8 + len(lexon) + len(text)
    pages = pages.pages
    last_page = first_page + len(pages)
    if last_page >= MAP_BITS:
        raise SystemExit("gen_access: more pages than one usage-map page covers")

    # A usage-map page (type 0x05) marking the data pages as the table's,
    # and the table's usage map (a list of such pages) pointing at it.
    map_page = bytearray(PAGE)
    map_page[0], map_page[1] = USAGE_MAP_PAGE, 0x01
    for page in pages:
        if page.owner == table.page:
            map_page[4 + page.number // 8] |= 1 << (page.number % 8)
    map_page_number = last_page
    map_row_page, map_row = table.usage_map >> 8, table.usage_map & 0xFF
    base = map_row_page * PAGE
    start = u16(db, base + ROW_COUNT_OFFSET + 2 + 2 * map_row) & 0x1FFF
    if db[base + start] != 0x01:
        raise SystemExit("gen_access: the template's usage map is not a list of map pages")
    struct.pack_into("<I", db, base + start + 1, map_page_number)

    tdef = table.page * PAGE
    struct.pack_into("<I", db, tdef + 16, count)      # rows
    struct.pack_into("<I", db, tdef + 20, count + 1)  # next AutoNumber
    with open(out_path, "wb") as out:
        out.write(db)
        for page in pages:
            out.write(page.bytes())
        out.write(map_page)
    return text_bytes


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("count", type=int)
    parser.add_argument("out")
    parser.add_argument("--seed", type=int, default=20240601)
    parser.add_argument("--template", default=os.path.join(here, "..", "tabulo", "testdata", "dictionary_empty.mdb"))
    args = parser.parse_args()
    text_bytes = generate(args.count, args.out, args.seed, args.template)
    print(f"{args.out}: {args.count} rows, {text_bytes} bytes of packed text", file=sys.stderr)


if __name__ == "__main__":
    main()
