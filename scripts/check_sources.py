#!/usr/bin/env python3
"""Checks the shape of the source tree that include roots alone cannot see.

Usage: check_sources.py SRC_DIR LAYER...

- No #include climbs with "..": a path such as "repeaters/../commands/x.h", or a quoted
  "../commands/x.h" found beside the including file, would pass the include roots that
  keep each folder to the folders below it.
- Every folder of SRC_DIR that is not one of the LAYERs is a kind, and each kind has its
  line in SRC_DIR/repeaterkinds.cpp ("KIND(folder, registerFunction)"); each line names
  a folder that exists.

Prints one line per fault, "path:line: what is wrong", and ends with status 1 when there
is any, else 0 silently.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]*)[>"]')
KIND_LINE = re.compile(r"^\s*KIND\(\s*([A-Za-z0-9_]+)\s*,")
SOURCE_SUFFIXES = (".cpp", ".h", ".inc", ".hpp", ".cc")


def climbing_includes(src):
    """Each include whose path has a ".." part, as a fault line."""
    faults = []
    for folder, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if m and ".." in re.split(r"[\\/]", m.group(2)):
                        faults.append(
                            "%s:%d: an include may not climb with \"..\" (%s); name the file "
                            "from its folder under src/, as the include roots give it"
                            % (path, number, m.group(2)))
    return faults


def registered_kinds(registration):
    """The folders the registration file has a kind line for, with their line numbers."""
    kinds = {}
    if not os.path.isfile(registration):
        return kinds
    with open(registration, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = KIND_LINE.match(line)
            if m:
                kinds[m.group(1)] = number
    return kinds


def kind_faults(src, layers):
    """Each kind folder without a registration line, and each line without its folder."""
    registration = os.path.join(src, "repeaterkinds.cpp")
    kinds = registered_kinds(registration)
    folders = sorted(d for d in os.listdir(src)
                     if os.path.isdir(os.path.join(src, d)) and d not in layers)
    faults = []
    for folder in folders:
        if folder not in kinds:
            faults.append(
                "%s: the folder %s is no layer, so the build takes it as a repeater kind, but "
                "it has no line \"KIND(%s, ...)\" in %s; register it there, or move its "
                "files into a layer" % (os.path.join(src, folder), folder, folder, registration))
    for kind, number in sorted(kinds.items()):
        if kind not in folders:
            faults.append("%s:%d: the kind %s has no folder %s"
                          % (registration, number, kind, os.path.join(src, kind)))
    return faults


def main(argv):
    if len(argv) < 2:
        print("usage: check_sources.py SRC_DIR LAYER...", file=sys.stderr)
        return 2
    src, layers = argv[0], set(argv[1:])
    if not os.path.isdir(src):
        print("check_sources.py: no folder %s" % src, file=sys.stderr)
        return 2
    faults = climbing_includes(src) + kind_faults(src, layers)
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
