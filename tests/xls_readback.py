#!/usr/bin/env python3
"""Reads exported spreadsheets back with xlrd and compares every cell.

  xls_readback.py check FILE.xls EXPECTED.tsv
      EXPECTED holds one line per sheet row, UTF-8, cells separated by TAB and
      escaped as the command-line tool escapes them (backslash, \\t, \\n, \\r,
      \\xHH for the other control bytes).
  xls_readback.py cli VOVUDAR_CLI SOURCE_DIR
      Writes a demo folder, exports it with `vovudar-cli export` in a working
      folder holding rus.lng and compares the sheet with `vovudar-cli scan`
      and the language file's texts 18 to 49.

Exit status 0 when everything matches, 1 on a difference, 77 when xlrd is
missing.
"""

import os
import shutil
import subprocess
import sys
import tempfile

try:
    import xlrd
except ImportError:
    # Debian's python3-xlrd lives with the system interpreter.
    if os.path.exists("/usr/bin/python3") and sys.executable != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    print("xlrd is not installed", file=sys.stderr)
    sys.exit(77)

COLUMNS = 33


def unescape(cell):
    out = []
    i = 0
    while i < len(cell):
        c = cell[i]
        if c == "\\" and cell[i + 1 : i + 2] == "x" and i + 3 < len(cell):
            out.append(chr(int(cell[i + 2 : i + 4], 16)))
            i += 4
        elif c == "\\" and i + 1 < len(cell):
            out.append({"\\": "\\", "t": "\t", "n": "\n", "r": "\r"}.get(cell[i + 1], cell[i + 1]))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def parse_rows(text):
    return [[unescape(cell) for cell in line.split("\t")] for line in text.split("\n") if line]


def read_sheet(path):
    with open(path, "rb") as f:
        data = f.read()
    # Our BOF carries document type 0x000A, as the files of the old program
    # did; xlrd takes only the worksheet type 0x0010 there, so it reads a copy
    # with those two bytes changed and everything after the BOF as written.
    if data[:8] != b"\x09\x00\x04\x00\x02\x00\x0a\x00":
        raise SystemExit("%s: unexpected BOF %r" % (path, data[:8]))
    # The formats come before CODEPAGE, so xlrd notes that it reads them as
    # ASCII (they are); the cells after CODEPAGE are read as cp1251.
    with open(os.devnull, "w") as quiet:
        book = xlrd.open_workbook(file_contents=data[:6] + b"\x10\x00" + data[8:], logfile=quiet)
    if book.biff_version not in (20, 21):
        raise SystemExit("%s: BIFF version %s, expected 2" % (path, book.biff_version))
    if book.encoding != "cp1251":
        raise SystemExit("%s: encoding %s, expected cp1251" % (path, book.encoding))
    sheet = book.sheet_by_index(0)
    rows = []
    for r in range(sheet.nrows):
        row = []
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype != xlrd.XL_CELL_TEXT:
                raise SystemExit("%s: cell (%d, %d) is not text" % (path, r, c))
            row.append(cell.value)
        rows.append(row)
    return rows


def compare(path, expected):
    actual = read_sheet(path)
    failures = 0
    if len(actual) != len(expected):
        print("%s: %d rows, expected %d" % (path, len(actual), len(expected)), file=sys.stderr)
        failures += 1
    for r, (got, want) in enumerate(zip(actual, expected)):
        want = (want + [""] * COLUMNS)[:COLUMNS]
        if len(got) != COLUMNS:
            print("row %d: %d columns, expected %d" % (r, len(got), COLUMNS), file=sys.stderr)
            failures += 1
            continue
        for c in range(COLUMNS):
            if got[c] != want[c]:
                print("cell (%d, %d): %r, expected %r" % (r, c, got[c], want[c]), file=sys.stderr)
                failures += 1
    return 0 if failures == 0 else 1


def language_titles(lng_path):
    texts = {}
    group = None
    with open(lng_path, encoding="utf-8-sig") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if line.startswith("[") and line.endswith("]"):
                group = line[1:-1]
            elif group == "text" and "=" in line:
                key, value = line.split("=", 1)
                texts[key.strip(" \t")] = value.strip(" \t")
    return [""] + [texts.get("txt%d" % n, "n/a") for n in range(18, 50)]


def run(args, cwd, encoding="utf-8"):
    result = subprocess.run(args, cwd=cwd, capture_output=True)
    if result.returncode != 0:
        raise SystemExit("%s failed (%d): %s" % (" ".join(args), result.returncode,
                                                 result.stderr.decode(errors="replace")))
    return result.stdout.decode(encoding)


def check_cli(cli, source_dir):
    work = tempfile.mkdtemp(prefix="vv-readback-")
    try:
        lng = os.path.join(source_dir, "lang", "rus.lng")
        shutil.copy(lng, os.path.join(work, "rus.lng"))
        replays = os.path.join(work, "replays")
        run([cli, "demo", replays, "--count", "40", "--seed", "11"], work)
        # scan prints the kind, then the 34 cells as Windows-1251 bytes.
        rows = [row[1:] for row in parse_rows(run([cli, "scan", replays], work, "cp1251"))]
        out = os.path.join(work, "out", "list")
        os.mkdir(os.path.dirname(out))
        printed = run([cli, "export", replays, out], work).strip()
        if printed != out + ".xls":
            print("export printed %r, expected %r" % (printed, out + ".xls"), file=sys.stderr)
            return 1
        if os.path.exists(os.path.join(work, "Settings.ini")):
            print("export created Settings.ini", file=sys.stderr)
            return 1
        if not rows:
            print("the demo folder gave no rows", file=sys.stderr)
            return 1
        status = compare(printed, [language_titles(lng)] + rows)

        # A folder that does not exist: a message, no success, no file.
        missing = os.path.join(work, "nowhere", "list.xls")
        result = subprocess.run([cli, "export", replays, missing], cwd=work, capture_output=True)
        if result.returncode == 0 or not result.stderr or result.stdout or os.path.exists(missing):
            print("export into a missing folder was not reported as failed", file=sys.stderr)
            status = 1
        return status
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main(argv):
    if len(argv) == 4 and argv[1] == "check":
        with open(argv[3], encoding="utf-8") as f:
            return compare(argv[2], parse_rows(f.read()))
    if len(argv) == 4 and argv[1] == "cli":
        return check_cli(argv[2], argv[3])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
