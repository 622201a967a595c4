#!/usr/bin/env python3
"""Every reply reader of the cloud request classes has a row in a fuzz target's reader table.

The classes are those of src/cloudapi (internal/ included) that derive from HVWCOMMHL, directly
or through another such class; their readers are the members they declare named On<Capital>...,
deleted ones excepted. The tables are the arrays "ReaderRow<Class> name[] = {...};" of
fuzz/*_fuzz.cpp (see fuzz/cloud_reply.h; a class may be named there by a "using" alias); a row starts {"OnName", "comm", and its call must be
the reader it names. Prints each reader without a row and each row that calls another reader;
exits 1 when there is one.
Usage: reader_tables_test.py <repository root>
"""
import glob
import os
import re
import sys


def strip_comments(text):
    return re.sub(r"//[^\n]*|/\*.*?\*/", "", text, flags=re.S)


def class_bodies(text):
    """(name, base, body) of each class declared as "class X : public Y {...};"."""
    for m in re.finditer(r"\bclass\s+(\w+)\s*:\s*public\s+(\w+)\s*\{", text):
        end = re.compile(r"^};", re.M).search(text, m.end())
        yield m.group(1), m.group(2), text[m.end():end.start() if end else len(text)]


def readers(body):
    """The On... members a class body declares, without the deleted ones."""
    names = set()
    for m in re.finditer(r"\b(On[A-Z]\w*)\s*\(", body):
        # A declaration ends at its ';' or its inline body; "= delete" in between drops it.
        stop = re.compile(r"[;{]").search(body, m.end())
        tail = body[m.end():stop.start() if stop else len(body)]
        if not re.search(r"=\s*delete\b", tail):
            names.add(m.group(1))
    return names


def main(root):
    headers = glob.glob(os.path.join(root, "src/cloudapi/*.h")) + \
        glob.glob(os.path.join(root, "src/cloudapi/internal/*.h"))
    declared = {}
    bases = {}
    for path in headers:
        for name, base, body in class_bodies(strip_comments(open(path, encoding="utf-8").read())):
            bases[name] = base
            declared[name] = readers(body)

    def is_request_class(name, seen=()):
        base = bases.get(name)
        return base == "HVWCOMMHL" or (base in bases and base not in seen and is_request_class(base, seen + (name,)))

    classes = {name: names for name, names in declared.items() if is_request_class(name) and names}

    rows = {}
    failures = []
    for path in sorted(glob.glob(os.path.join(root, "fuzz/*_fuzz.cpp"))):
        text = strip_comments(open(path, encoding="utf-8").read())
        aliases = dict(re.findall(r"\busing\s+(\w+)\s*=\s*(\w+)\s*;", text))
        for table in re.finditer(r"ReaderRow<(\w+)>\s+\w+\[\]\s*=\s*\{", text):
            cls = aliases.get(table.group(1), table.group(1))
            end = text.find("\n};", table.end())
            body = text[table.end():end if end >= 0 else len(text)]
            starts = list(re.finditer(r'\{"(On\w+)",\s*"[^"]*",', body))
            for i, row in enumerate(starts):
                name = row.group(1)
                call = body[row.end():starts[i + 1].start() if i + 1 < len(starts) else len(body)]
                if not re.search(r"->" + name + r"\(", call):
                    failures.append(f"{os.path.relpath(path, root)}: the row of {name} calls another reader")
                rows.setdefault(cls, set()).add(name)

    if len(classes) < 2 or not rows:
        failures.append(f"found {len(classes)} request classes and {len(rows)} tables: the patterns no longer "
                        "match the sources")
    total = 0
    for name in sorted(classes):
        total += len(classes[name])
        for reader in sorted(classes[name] - rows.get(name, set())):
            failures.append(f"{name}::{reader} has no row in a fuzz reader table (fuzz/*_fuzz.cpp)")
        for extra in sorted(rows.get(name, set()) - classes[name]):
            failures.append(f"the fuzz row {name}::{extra} names no reader of the class")
    for line in failures:
        print(line)
    print(f"{total} readers of {len(classes)} request classes, {len(failures)} findings")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../..")))
