"""Writers of small dictionary files for tests (Python 3 standard library only).

Spreadsheets take rows of cells: str, int, float, bool, datetime.date or None
(an empty cell). Each cell is written the way a spreadsheet program stores it,
with the text it shows (integers without decimals, dates as YYYY-MM-DD,
booleans as TRUE/FALSE).

    write_ods(path, header, rows, sheet="Dictionary")
    write_xlsx(path, header, rows, sheet="Dictionary")
    write_ods_sheets(path, [(name, rows), ...])     # rows include the header
    write_xlsx_sheets(path, [(name, rows), ...])
    write_dictd(base, entries, dictzip=True, info=None, ...)   # BASE.index, BASE.dict[.dz]
    write_stardict(base, entries, sametypesequence="m", ...)   # BASE.ifo/.idx/.dict[.dz]
"""

import datetime
import gzip
import struct
import zipfile
import zlib
from xml.sax.saxutils import escape

__all__ = [
    "write_ods", "write_xlsx", "write_ods_sheets", "write_xlsx_sheets", "write_dictd",
    "write_stardict", "dictzip_bytes", "dictd_number", "shown_text",
]

_EPOCH = datetime.date(1899, 12, 30)


def shown_text(cell):
    """The text a spreadsheet shows for a cell written by these writers."""
    if cell is None:
        return ""
    if isinstance(cell, bool):
        return "TRUE" if cell else "FALSE"
    if isinstance(cell, int):
        return str(cell)
    if isinstance(cell, float):
        if cell == int(cell) and abs(cell) < 1e15:
            return str(int(cell))
        return format(cell, ".15g").replace("e", "E")
    if isinstance(cell, datetime.date):
        return cell.isoformat()
    return str(cell)


def _zip(path, members):
    # A fixed time stamp, so that the same rows give the same bytes.
    with zipfile.ZipFile(path, "w") as z:
        for name, data, compress in members:
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED if compress else zipfile.ZIP_STORED
            z.writestr(info, data)


# --- OpenDocument spreadsheet (.ods) --------------------------------------

def _ods_line(line):
    """One paragraph of a cell: runs of spaces and tabs kept as ODF writes them."""
    out, i = [], 0
    while i < len(line):
        c = line[i]
        if c == "\t":
            out.append("<text:tab/>")
            i += 1
        elif c == " ":
            j = i
            while j < len(line) and line[j] == " ":
                j += 1
            run = j - i
            lead = 0 if (i > 0 and j < len(line)) else 1  # a space at either end is kept as <text:s/>
            if lead == 0:
                out.append(" ")
                run -= 1
            if run > 0:
                out.append('<text:s text:c="%d"/>' % run if run > 1 else "<text:s/>")
            i = j
        else:
            j = i
            while j < len(line) and line[j] not in " \t":
                j += 1
            out.append(escape(line[i:j]))
            i = j
    return "".join(out)


def _ods_cell(cell):
    if cell is None or cell == "":
        return "<table:table-cell/>"
    shown = shown_text(cell)
    paragraphs = "".join("<text:p>%s</text:p>" % _ods_line(p) for p in shown.split("\n"))
    if isinstance(cell, bool):
        return ('<table:table-cell office:value-type="boolean" office:boolean-value="%s">%s'
                "</table:table-cell>" % ("true" if cell else "false", paragraphs))
    if isinstance(cell, (int, float)):
        return ('<table:table-cell office:value-type="float" office:value="%s">%s'
                "</table:table-cell>" % (repr(cell), paragraphs))
    if isinstance(cell, datetime.date):
        return ('<table:table-cell table:style-name="ce1" office:value-type="date" '
                'office:date-value="%s">%s</table:table-cell>' % (cell.isoformat(), paragraphs))
    return '<table:table-cell office:value-type="string">%s</table:table-cell>' % paragraphs


_ODS_NS = (
    'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
    'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
    'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
    'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
    'xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" '
    'office:version="1.2"')


def write_ods_sheets(path, sheets):
    tables = []
    for name, rows in sheets:
        body = "".join("<table:table-row>%s</table:table-row>" % "".join(_ods_cell(c) for c in row)
                       for row in rows)
        tables.append('<table:table table:name="%s">%s</table:table>' % (escape(name, {'"': "&quot;"}), body))
    content = (
        '<?xml version="1.0" encoding="UTF-8"?>\n<office:document-content %s>'
        "<office:automatic-styles>"
        '<number:date-style style:name="N1"><number:year number:style="long"/>'
        "<number:text>-</number:text><number:month number:style=\"long\"/>"
        "<number:text>-</number:text><number:day number:style=\"long\"/></number:date-style>"
        '<style:style style:name="ce1" style:family="table-cell" style:data-style-name="N1"/>'
        "</office:automatic-styles>"
        "<office:body><office:spreadsheet>%s</office:spreadsheet></office:body>"
        "</office:document-content>" % (_ODS_NS, "".join(tables)))
    manifest = (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" '
        'manifest:version="1.2">'
        '<manifest:file-entry manifest:full-path="/" manifest:version="1.2" '
        'manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>'
        '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
        "</manifest:manifest>")
    _zip(path, [("mimetype", "application/vnd.oasis.opendocument.spreadsheet", False),
                ("META-INF/manifest.xml", manifest, True),
                ("content.xml", content, True)])


def write_ods(path, header, rows, sheet="Dictionary"):
    write_ods_sheets(path, [(sheet, [list(header)] + [list(r) for r in rows])])


# --- Office Open XML workbook (.xlsx) -------------------------------------

def _column_name(index):
    name = ""
    index += 1
    while index:
        index, r = divmod(index - 1, 26)
        name = chr(ord("A") + r) + name
    return name


def write_xlsx_sheets(path, sheets):
    strings, string_index = [], {}

    def shared(s):
        if s not in string_index:
            string_index[s] = len(strings)
            strings.append(s)
        return string_index[s]

    sheet_xml = []
    for _, rows in sheets:
        out = []
        for r, row in enumerate(rows, start=1):
            cells = []
            for c, cell in enumerate(row):
                ref = "%s%d" % (_column_name(c), r)
                if cell is None or cell == "":
                    continue
                if isinstance(cell, bool):
                    cells.append('<c r="%s" t="b"><v>%d</v></c>' % (ref, cell))
                elif isinstance(cell, (int, float)):
                    cells.append('<c r="%s"><v>%s</v></c>' % (ref, repr(cell)))
                elif isinstance(cell, datetime.date):
                    serial = (cell - _EPOCH).days
                    cells.append('<c r="%s" s="1"><v>%d</v></c>' % (ref, serial))
                else:
                    cells.append('<c r="%s" t="s"><v>%d</v></c>' % (ref, shared(cell)))
            out.append('<row r="%d">%s</row>' % (r, "".join(cells)))
        sheet_xml.append(
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
            "<sheetData>%s</sheetData></worksheet>" % "".join(out))

    main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    workbook = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<workbook xmlns="%s" xmlns:r="%s"><sheets>%s</sheets></workbook>' % (
            main, rel, "".join('<sheet name="%s" sheetId="%d" r:id="rId%d"/>'
                               % (escape(name, {'"': "&quot;"}), i + 1, i + 1)
                               for i, (name, _) in enumerate(sheets))))
    n = len(sheets)
    workbook_rels = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">%s'
        '<Relationship Id="rId%d" Type="%s/sharedStrings" Target="sharedStrings.xml"/>'
        '<Relationship Id="rId%d" Type="%s/styles" Target="styles.xml"/></Relationships>' % (
            "".join('<Relationship Id="rId%d" Type="%s/worksheet" Target="worksheets/sheet%d.xml"/>'
                    % (i + 1, rel, i + 1) for i in range(n)), n + 1, rel, n + 2, rel))
    shared_xml = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<sst xmlns="%s" count="%d" uniqueCount="%d">%s</sst>' % (
            main, len(strings), len(strings),
            "".join('<si><t xml:space="preserve">%s</t></si>' % escape(s) for s in strings)))
    styles = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<styleSheet xmlns="%s"><numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy\\-mm\\-dd"/>'
        '</numFmts><fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>'
        '<fills count="1"><fill><patternFill patternType="none"/></fill></fills>'
        '<borders count="1"><border/></borders>'
        '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
        '<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
        '<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
        "</cellXfs></styleSheet>" % main)
    content_types = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
        "%s"
        '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
        '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
        "</Types>" % "".join(
            '<Override PartName="/xl/worksheets/sheet%d.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
            % (i + 1) for i in range(n)))
    root_rels = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/>'
        "</Relationships>" % rel)
    members = [("[Content_Types].xml", content_types, True), ("_rels/.rels", root_rels, True),
               ("xl/workbook.xml", workbook, True), ("xl/_rels/workbook.xml.rels", workbook_rels, True),
               ("xl/sharedStrings.xml", shared_xml, True), ("xl/styles.xml", styles, True)]
    members += [("xl/worksheets/sheet%d.xml" % (i + 1), x, True) for i, x in enumerate(sheet_xml)]
    _zip(path, members)


def write_xlsx(path, header, rows, sheet="Dictionary"):
    write_xlsx_sheets(path, [(sheet, [list(header)] + [list(r) for r in rows])])


# --- dictd (.index + .dict / .dict.dz) --------------------------------------

_B64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"


def dictd_number(n):
    """A number in dictd's base 64, most significant digit first."""
    digits = _B64[n % 64]
    while n >= 64:
        n //= 64
        digits = _B64[n % 64] + digits
    return digits


def dictzip_bytes(data, chunk_length=58315):
    """`data` compressed with dictzip: gzip with an RA field of chunk lengths."""
    chunks = [data[i:i + chunk_length] for i in range(0, len(data), chunk_length)]
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    bodies = []
    for i, chunk in enumerate(chunks):
        body = compressor.compress(chunk) + compressor.flush(zlib.Z_FULL_FLUSH)
        if i == len(chunks) - 1:
            body += compressor.flush(zlib.Z_FINISH)
        bodies.append(body)
    tail = b"" if chunks else compressor.flush(zlib.Z_FINISH)
    ra = struct.pack("<HHH", 1, chunk_length, len(chunks)) + b"".join(
        struct.pack("<H", len(b)) for b in bodies)
    extra = b"RA" + struct.pack("<H", len(ra)) + ra
    header = b"\x1f\x8b\x08\x04" + b"\0\0\0\0" + b"\x02\x03" + struct.pack("<H", len(extra)) + extra
    trailer = struct.pack("<II", zlib.crc32(data) & 0xFFFFFFFF, len(data) & 0xFFFFFFFF)
    return header + b"".join(bodies) + tail + trailer


def write_dictd(base, entries, dictzip=True, info=None, chunk_length=58315, keys=None,
                original_column=False):
    """BASE.index and BASE.dict.dz (or BASE.dict) holding `entries`, a list of
    (headword, text) in index order; `info` a list of (name, text) written first
    as 00-database-NAME entries. `keys`, when given, are the index's headwords
    (search keys) in place of the headwords; `original_column` then adds the
    headword as a fourth column."""
    data = bytearray()
    lines = []
    items = [("00-database-" + name, text, None) for name, text in (info or [])]
    for i, (headword, text) in enumerate(entries):
        items.append((keys[i] if keys else headword, text, headword))
    for key, text, headword in items:
        raw = text.encode("utf-8")
        line = "%s\t%s\t%s" % (key, dictd_number(len(data)), dictd_number(len(raw)))
        if original_column and headword is not None:
            line += "\t" + headword
        lines.append(line)
        data += raw
    with open(base + ".index", "w", encoding="utf-8", newline="\n") as f:
        f.write("".join(l + "\n" for l in lines))
    if dictzip:
        with open(base + ".dict.dz", "wb") as f:
            f.write(dictzip_bytes(bytes(data), chunk_length))
    else:
        with open(base + ".dict", "wb") as f:
            f.write(bytes(data))


# --- StarDict (.ifo + .idx[.gz] + .dict[.dz]) -------------------------------

def _stardict_fields(fields, sametypesequence):
    out = bytearray()
    if sametypesequence:
        if isinstance(fields, (str, bytes)):
            fields = [fields]
        assert len(fields) == len(sametypesequence)
        for i, (t, value) in enumerate(zip(sametypesequence, fields)):
            raw = value.encode("utf-8") if isinstance(value, str) else value
            last = i == len(sametypesequence) - 1
            if t.islower():
                out += raw + (b"" if last else b"\0")
            else:
                out += (b"" if last else struct.pack(">I", len(raw))) + raw
    else:
        for t, value in fields:
            raw = value.encode("utf-8") if isinstance(value, str) else value
            out += t.encode("ascii")
            out += raw + b"\0" if t.islower() else struct.pack(">I", len(raw)) + raw
    return bytes(out)


def write_stardict(base, entries, sametypesequence="m", dictzip=True, idx_gz=False,
                   offset_bits=32, version=None, bookname="Test dictionary", ifo_extra=None):
    """BASE.ifo, BASE.idx (or .idx.gz) and BASE.dict.dz (or .dict). `entries` is a
    list of (word, fields): with a sametypesequence, fields is one value per type
    letter (a str alone for one letter); without (sametypesequence=None), a list
    of (type letter, value)."""
    data = bytearray()
    idx = bytearray()
    for word, fields in entries:
        raw = _stardict_fields(fields, sametypesequence)
        idx += word.encode("utf-8") + b"\0"
        idx += struct.pack(">Q" if offset_bits == 64 else ">I", len(data))
        idx += struct.pack(">I", len(raw))
        data += raw
    if version is None:
        version = "3.0.0" if offset_bits == 64 else "2.4.2"
    ifo = ["StarDict's dict ifo file", "version=" + version, "bookname=" + bookname,
           "wordcount=%d" % len(entries), "idxfilesize=%d" % len(idx)]
    if offset_bits == 64:
        ifo.append("idxoffsetbits=64")
    if sametypesequence:
        ifo.append("sametypesequence=" + sametypesequence)
    ifo += ["%s=%s" % kv for kv in (ifo_extra or [])]
    with open(base + ".ifo", "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(ifo) + "\n")
    if idx_gz:
        with open(base + ".idx.gz", "wb") as f:
            f.write(gzip.compress(bytes(idx), mtime=0))
    else:
        with open(base + ".idx", "wb") as f:
            f.write(bytes(idx))
    if dictzip:
        with open(base + ".dict.dz", "wb") as f:
            f.write(dictzip_bytes(bytes(data), 4096))
    else:
        with open(base + ".dict", "wb") as f:
            f.write(bytes(data))
