#!/usr/bin/env python3
"""The message-text generator refuses a broken data file, fills empty cells
with English and names every text id by the table's name column. Run by ctest
with the generator and the real data file."""
import os
import re
import subprocess
import sys
import tempfile
import unittest

GEN = sys.argv[1]
TABLE = sys.argv[2]
NAME, EN, DE, ZH = 1, 2, 5, 14  # columns: id, name, en, pt_BR, fr, de, ..., zh_TW at 14


def rows():
    with open(TABLE, encoding="utf-8") as f:
        return [line.rstrip("\n").split("\t") for line in f]


def run(table_rows, out=None, ids=False):
    # The generator needs the standard library only: -S skips the start-up's
    # site imports, most of each of these many short runs.
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "t.tsv")
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join("\t".join(r) for r in table_rows) + "\n")
        if ids:
            args = [sys.executable, "-S", GEN, "--ids", path, out]
        elif out:
            args = [sys.executable, "-S", GEN, path, out]
        else:
            args = [sys.executable, "-S", GEN, "--check", path]
        return subprocess.run(args, capture_output=True, text=True)


class Generator(unittest.TestCase):
    def test_real_table_passes(self):
        self.assertEqual(0, run(rows()).returncode)

    def test_faults_are_refused_with_the_line(self):
        def missing_id(r):
            del r[200]
        def short_row(r):
            r[10] = r[10][:-1]
        def wrong_conversion(r):
            r[529][DE] = "Kanal %s"      # English "Channel %d", id 528 on line 530
        def dropped_conversion(r):
            r[536][ZH] = "偵測到移動。"   # "%s detected a motion."
        def empty_english(r):
            r[5][EN] = ""
        def missing_name(r):
            r[40][NAME] = ""
        def name_twice(r):
            r[41][NAME] = r[40][NAME]
        def name_not_an_identifier(r):
            r[42][NAME] = "kMsg Reboot"
        def name_without_prefix(r):
            r[43][NAME] = "RebootOk"
        def line_break_in_cell(r):
            r[7][DE] = "a\rb"
        cases = [missing_id, short_row, wrong_conversion, dropped_conversion, empty_english,
                 line_break_in_cell, missing_name, name_twice, name_not_an_identifier,
                 name_without_prefix]
        for mutate in cases:
            for ids in (False, True):
                with self.subTest(mutate.__name__, ids=ids):
                    r = rows()
                    mutate(r)
                    with tempfile.TemporaryDirectory() as d:
                        out = os.path.join(d, "ids.h")
                        result = run(r, out, ids) if ids else run(r)
                        self.assertFalse(os.path.exists(out))
                    self.assertNotEqual(0, result.returncode)
                    self.assertIn("t.tsv", result.stderr)

    def test_the_name_enum_gives_every_row_its_own_id(self):
        r = rows()
        with tempfile.TemporaryDirectory() as d:
            out = os.path.join(d, "ids.h")
            self.assertEqual(0, run(r, out, ids=True).returncode)
            with open(out, encoding="ascii") as f:
                text = f.read()
        enumerators = re.findall(r"^  (\w+) = (\d+),", text, re.M)
        self.assertEqual([(row[NAME], row[0]) for row in r[1:]], enumerators)
        self.assertEqual(709, len(set(name for name, _ in enumerators)))

    def test_empty_cells_take_the_english_text(self):
        r = rows()
        r[1][DE] = ""  # id 0
        with tempfile.TemporaryDirectory() as d:
            out = os.path.join(d, "table.cpp")
            self.assertEqual(0, run(r, out).returncode)
            with open(out, encoding="ascii") as f:
                text = f.read()
        german = text[text.index("kTexts_de["):]
        german = german[:german.index("};")]
        self.assertEqual('"Success",', german.splitlines()[1].strip())


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=1)
