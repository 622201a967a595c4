#!/usr/bin/env python3
"""Turns the message-text data file into the C++ table of the context library.

Usage: message_texts_gen.py TABLE.tsv OUT.cpp      (writes OUT.cpp)
       message_texts_gen.py --ids TABLE.tsv OUT.h  (writes the text-name enum)
       message_texts_gen.py --check TABLE.tsv      (checks only)
       message_texts_gen.py --status TABLE.tsv     (checks, then prints filled texts per language)

The data file is UTF-8, tab-separated, one header row and then one row per text
id 0..708 in order: the id, the text's name in code (kMsg then words in
mixed case, unique), then one column per interface language in the
language-index order of the header. Cells hold the text exactly as shown (no
quoting, no escapes); a tab or a line break cannot occur inside a text. An empty
cell of a language other than English falls back to the English text.

A filled cell must keep the English text's printf conversions in the same order
and stay below 512 bytes with its terminator; any fault stops the build with a
message naming the row and column.
"""
import re
import sys

LANGUAGES = [
    "en", "pt_BR", "fr", "de", "it", "ja", "ko", "es_419", "pt", "ru", "es", "th",
    "zh_TW", "tr", "vi", "uk", "hu", "sk", "bg", "cs", "pl", "sr", "ro",
]
TEXT_COUNT = 709
TEXT_MAX_BYTES = 511  # the callers' buffers hold 512 bytes with the terminator
NAME = re.compile(r"kMsg[A-Z][A-Za-z0-9]*\Z")
FIXED = 2  # id and name stand before the language columns

CONVERSION = re.compile(
    r"%(?:%|[-+ #0]*(?:\d+|\*)?(?:\.(?:\d+|\*))?(?:hh|h|ll|l|L|z|j|t)?[diouxXeEfFgGaAcsp])")


def conversions(text):
    return [c for c in CONVERSION.findall(text) if c != "%%"]


def load(path):
    faults = []
    with open(path, "rb") as f:
        raw = f.read()
    try:
        content = raw.decode("utf-8")
    except UnicodeDecodeError as e:
        return None, ["%s: not UTF-8 (%s)" % (path, e)]
    lines = content.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    if not lines:
        return None, ["%s: empty" % path]
    header = lines[0].split("\t")
    if header != ["id", "name"] + LANGUAGES:
        faults.append("header must be: id, name, " + ", ".join(LANGUAGES))
    rows = []
    for n, line in enumerate(lines[1:], start=2):
        if "\r" in line:
            faults.append("line %d: carriage return" % n)
        cells = line.split("\t")
        if len(cells) != len(LANGUAGES) + FIXED:
            faults.append("line %d: %d columns, want %d" % (n, len(cells), len(LANGUAGES) + FIXED))
            continue
        rows.append((n, cells))
    ids = [cells[0] for _, cells in rows]
    if ids != [str(i) for i in range(TEXT_COUNT)]:
        missing = sorted(set(str(i) for i in range(TEXT_COUNT)) - set(ids), key=int)
        faults.append("ids must run 0..%d in order (missing: %s)" %
                      (TEXT_COUNT - 1, ", ".join(missing[:20]) or "none, order wrong"))
    seen = {}
    for n, cells in rows:
        name = cells[1]
        if not NAME.match(name):
            faults.append("line %d: name %r is not kMsg followed by a capital and letters or digits" % (n, name))
        elif name in seen:
            faults.append("line %d: name %s already names line %d" % (n, name, seen[name]))
        seen.setdefault(name, n)
    for n, cells in rows:
        english = cells[FIXED]
        if english == "":
            faults.append("line %d: empty English text" % n)
        want = conversions(english)
        for col, text in enumerate(cells[FIXED:]):
            if any(ord(ch) < 0x20 for ch in text):
                faults.append("line %d, %s: control character" % (n, LANGUAGES[col]))
            if len(text.encode("utf-8")) > TEXT_MAX_BYTES:
                faults.append("line %d, %s: longer than %d bytes" % (n, LANGUAGES[col], TEXT_MAX_BYTES))
            if col > 0 and text != "" and conversions(text) != want:
                faults.append("line %d, %s: conversions %s, English has %s" %
                              (n, LANGUAGES[col], conversions(text), want))
    return [cells for _, cells in rows], faults


def literal(text):
    out = ['"']
    for b in text.encode("utf-8"):
        ch = chr(b)
        if ch == "\\" or ch == '"' or ch == "?":
            out.append("\\" + ch)
        elif 0x20 <= b < 0x7f:
            out.append(ch)
        else:
            out.append("\\%03o" % b)
    out.append('"')
    return "".join(out)


def generate(rows):
    out = []
    out.append("// Generated from message_texts.tsv by message_texts_gen.py; do not edit.\n")
    out.append('#include "tasks/message_texts_table.h"\n\n')
    out.append("namespace {\n\n")
    for col, lang in enumerate(LANGUAGES):
        out.append("const char* const kTexts_%s[%d] = {\n" % (lang, TEXT_COUNT))
        for cells in rows:
            text = cells[col + FIXED] if cells[col + FIXED] != "" else cells[FIXED]
            out.append("    %s,\n" % literal(text))
        out.append("};\n\n")
    out.append("}  // namespace\n\n")
    out.append("const char* const* const IPCAppMessageTable[%d] = {\n" % len(LANGUAGES))
    for lang in LANGUAGES:
        out.append("    kTexts_%s,\n" % lang)
    out.append("};\n\n")
    out.append("const unsigned char kMessageTextLanguageFilled[%d][%d] = {\n" %
               (len(LANGUAGES), TEXT_COUNT))
    for col in range(len(LANGUAGES)):
        flags = ["1" if cells[col + FIXED] != "" else "0" for cells in rows]
        out.append("    {%s},\n" % ",".join(flags))
    out.append("};\n")
    return "".join(out)


def generate_ids(rows):
    out = []
    out.append("// Generated from message_texts.tsv by message_texts_gen.py; do not edit.\n")
    out.append("// The message texts by name: each enumerator is its text's id, the number\n")
    out.append("// a task reports and the window looks up.\n")
    out.append("#pragma once\n\n")
    out.append("enum MessageTextId : int {\n")
    for cells in rows:
        english = cells[FIXED].strip()
        if len(english) > 60:
            english = english[:57] + "..."
        english = english.replace("\\", "/")  # a comment must not end in a line continuation
        if english.isascii():
            out.append("  %s = %s,  // %s\n" % (cells[1], cells[0], english))
        else:
            out.append("  %s = %s,\n" % (cells[1], cells[0]))
    out.append("};\n")
    return "".join(out)


def main(argv):
    status = len(argv) == 3 and argv[1] == "--status"
    ids = len(argv) == 4 and argv[1] == "--ids"
    if len(argv) == 3 and argv[1] in ("--check", "--status"):
        src, dst = argv[2], None
    elif ids:
        src, dst = argv[2], argv[3]
    elif len(argv) == 3:
        src, dst = argv[1], argv[2]
    else:
        sys.stderr.write(__doc__)
        return 2
    rows, faults = load(src)
    if faults:
        for fault in faults:
            sys.stderr.write("%s: %s\n" % (src, fault))
        return 1
    if status:
        for col, lang in enumerate(LANGUAGES):
            filled = sum(1 for cells in rows if cells[col + FIXED] != "")
            state = "complete" if filled == len(rows) else "%d of %d" % (filled, len(rows))
            print("%-7s %s" % (lang, state))
    if dst is not None:
        text = generate_ids(rows) if ids else generate(rows)
        with open(dst, "w", encoding="ascii", newline="\n") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
