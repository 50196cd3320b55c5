#!/usr/bin/env python3
"""Refuses an include path with a ".." part in the project's C and C++ files.

    relative_includes.py ROOT FOLDER...

Scans ROOT/FOLDER for each FOLDER, names each such include as
"<file>:<line>: <the line>" and ends with status 1 when there is one.
`#include "../jobs/tables.h"` is found beside the including file, and
`#include "base/../jobs/tables.h"` through a layer's own include root: both
reach past the walls that the layers' include roots build.
"""
import os
import re
import sys

SOURCES = (".h", ".hpp", ".c", ".cc", ".cpp", ".inc", ".rc")
# `#include "x"` and `#include <x>`, blanks allowed around the "#".
INCLUDE = re.compile(r'^\s*#\s*include\s*["<]([^">]*)[">]')
# ".." as a whole part of the path, "/" or "\" around it.
DOTDOT = re.compile(r'(^|[/\\])\.\.([/\\]|$)')


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root, folders = argv[1], argv[2:]
    found = scanned = 0
    for folder in folders:
        top = os.path.join(root, folder)
        if not os.path.isdir(top):
            print(f"{top} is no folder", file=sys.stderr)
            return 2
        for here, dirs, files in os.walk(top):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.join(here, name)
                scanned += 1
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if m and DOTDOT.search(m.group(1)):
                            rel = os.path.relpath(path, root).replace(os.sep, "/")
                            print(f"{rel}:{number}: {line.strip()}")
                            found += 1
    if scanned == 0:
        print(f"no source file under {root}: {' '.join(folders)}", file=sys.stderr)
        return 2
    if found:
        print(f'{found} includes with ".." in their path: spell them from the root of the sources '
              '("jobs/tables.h"), where the walls of the layers hold')
        return 1
    print(f'{scanned} files, no include with ".." in its path')
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
