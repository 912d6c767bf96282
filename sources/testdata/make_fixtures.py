#!/usr/bin/env python3
"""Writes the same dictionary in every kind of source Tabulo reads, from one
table of rows: the 51 rows of tabulo/testdata/dictionary_hyphens.mdb, in its
insertion order (Title = TitleLexon in every row). Each fixture must export
to the same .xv1 as that database (sources/source_kinds_test.cpp).

    python3 sources/testdata/make_fixtures.py      # rewrites the fixtures here

Python 3 standard library only; the spreadsheet, dictd and StarDict files
are written by sources/formats/testdata/fixture_writers.py.
"""

import csv
import os
import sqlite3
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "formats", "testdata"))
import fixture_writers  # noqa: E402

# (Title = TitleLexon, TextLexon), in insertion order.
ROWS = [
    ("rec-over", "hyphen later"),
    ("białko", "protein"),
    ("Adam's apple", "the larynx bulge"),
    ("absentee", "one who is absent"),
    ("acclaim", "praise"),
    ("recover", "to get back"),
    ("białoczerwony", "joined form"),
    ("północno-wschodni", "north-eastern"),
    ("biały", "white"),
    ("emalia", "enamel"),
    ("cmentarz", "cemetery"),
    ("accident", "a mishap"),
    ("ćmażuk", "joined"),
    ("re'cover", "apostrophe variant"),
    ("c-moll", "c minor"),
    ("can t", "spaced"),
    ("CO-OP", "co-operative (capitals)"),
    ("cooped up", "shut in"),
    ("a", "the article"),
    ("can't", "cannot"),
    ("coop", "a cage for poultry"),
    ("absent-minded", "forgetful"),
    ("oclock", "joined"),
    ("ćma żuk", "spaced"),
    ("ism", "a doctrine"),
    ("it", "the pronoun"),
    ("absently", "in an absent way"),
    ("a-", "a prefix"),
    ("co-op", "a co-operative"),
    ("północ", "north"),
    ("-ism", "a suffix"),
    ("re-cover", "to cover again"),
    ("e-mail", "electronic mail"),
    ("ćma-żuk", "hyphenated"),
    ("email", "enamel; also e-mail"),
    ("accident-prone", "often in accidents"),
    ("canal", "a waterway"),
    ("accidental", "by chance"),
    ("re cover", "to cover again (spaced)"),
    ("biało-czerwony", "white and red"),
    ("ocean", "a sea"),
    ("cant", "hypocritical talk"),
    ("Re-cover", "capitalised"),
    ("adamant", "unyielding"),
    ("a b", "spaced letters"),
    ("północny", "northern"),
    ("adapt", "to adjust"),
    ("absent", "not present"),
    ("o'clock", "of the clock"),
    ("can-t", "hyphen variant"),
    ("coordinate", "to organise"),
]

BASE = os.path.join(HERE, "hyphens")


def write_csv():
    # As a spreadsheet program saves CSV: UTF-8 with a byte order mark, CR LF,
    # quotes where needed. Columns in another order and case, one more column.
    with open(BASE + ".csv", "w", encoding="utf-8-sig", newline="") as f:
        out = csv.writer(f)
        out.writerow(["ID", "title", "TEXTLEXON", "TitleLexon"])
        for i, (title, text) in enumerate(ROWS, 1):
            out.writerow([i, title, text, title])


def write_tsv():
    # As a database export writes it: UTF-8, LF, escapes (none needed here).
    with open(BASE + ".tsv", "w", encoding="utf-8", newline="\n") as f:
        f.write("TitleLexon\tTextLexon\tTitle\n")
        for title, text in ROWS:
            f.write("%s\t%s\t%s\n" % (title, text, title))


def write_sqlite():
    path = BASE + ".sqlite"
    if os.path.exists(path):
        os.unlink(path)
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE dictionary (ID INTEGER PRIMARY KEY, Title TEXT, "
               "titlelexon TEXT, TextLexon TEXT)")
    db.executemany("INSERT INTO dictionary (Title, titlelexon, TextLexon) VALUES (?, ?, ?)",
                   [(title, title, text) for title, text in ROWS])
    db.commit()
    db.execute("VACUUM")
    db.close()


def write_spreadsheets():
    header = ["TitleLexon", "TextLexon", "Title"]
    rows = [[title, text, title] for title, text in ROWS]
    fixture_writers.write_ods(BASE + ".ods", header, rows)
    fixture_writers.write_xlsx(BASE + ".xlsx", header, rows)


def write_dictionaries():
    # Headword = TitleLexon = Title; the definition is the text.
    fixture_writers.write_dictd(BASE + "_dictd", ROWS, info=[("short", "Hyphens and apostrophes"),
                                                  ("url", "https://example.org/hyphens")])
    fixture_writers.write_stardict(BASE + "_stardict", ROWS, sametypesequence="m",
                                   bookname="Hyphens and apostrophes")


def main():
    write_csv()
    write_tsv()
    write_sqlite()
    write_spreadsheets()
    write_dictionaries()


if __name__ == "__main__":
    main()
