#!/usr/bin/env python3
"""The include circle check on small source trees made for each case."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # nothing written into the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import include_cycles  # noqa: E402


def run_on(files):
    """Writes `files` (path -> text) into a fresh folder and runs the check
    on it: its exit status and what it printed."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            status = include_cycles.main(["include_cycles.py", root])
        return status, out.getvalue()


class IncludeCycles(unittest.TestCase):
    def test_circles_are_found_and_named(self):
        cases = [
            # A source file's include closes the circle through its header.
            ("through a .cpp",
             {"jobs/a.h": '#include "jobs/texts/a_texts.h"\n',
              "jobs/a.cpp": '#include "jobs/a.h"\n#include "jobs/texts/a_texts.h"\n',
              "jobs/texts/a_texts.h": "",
              "jobs/texts/a_texts.cpp": '#include "jobs/texts/a_texts.h"\n#include "jobs/a.h"\n'},
             "jobs/a -> jobs/texts/a_texts -> jobs/a",
             "jobs/texts/a_texts.cpp includes jobs/a.h"),
            # Three headers, one spelled from beside the file.
            ("headers, one relative",
             {"x/a.h": '#include "x/b.h"\n', "x/b.h": '#include "c.h"\n', "x/c.h": '#include "../x/a.h"\n'},
             "x/a -> x/b -> x/c -> x/a",
             "x/c.h includes x/a.h"),
            # A platform half belongs to its header.
            ("a platform half",
             {"e/p.h": '#include "e/q.h"\n', "e/p_win.cpp": '#include "e/p.h"\n',
              "e/q.h": "", "e/q_posix.cpp": '#include "e/q.h"\n#include "e/p.h"\n'},
             "e/p -> e/q -> e/p",
             "e/q_posix.cpp includes e/p.h"),
            # "/*" in a string opens no comment.
            ("a glob in a string",
             {"s/a.h": 'inline const char* kAll = "dir/*";\n#include "s/b.h"\n/* b.h needs kAll */\n',
              "s/b.h": '#include "s/a.h"\n'},
             "s/a -> s/b -> s/a",
             "s/a.h includes s/b.h"),
        ]
        for name, files, circle, edge in cases:
            with self.subTest(name):
                status, out = run_on(files)
                self.assertEqual(status, 1, out)
                self.assertIn("include circle: " + circle + "\n", out)
                self.assertIn(edge, out)

    def test_trees_without_circles_pass(self):
        cases = [
            # A private header shared by a unit's own files.
            ("an internal header",
             {"e/p.h": "", "e/p_internal.h": '#include "e/p.h"\n',
              "e/p.cpp": '#include "e/p_internal.h"\n', "e/p_win.cpp": '#include "e/p_internal.h"\n'}),
            # Includes in a comment and in a raw string (a test's source
            # text), one of a file that is not there, a system header, and
            # one going down only.
            ("comments and outside files",
             {"a/x.h": '/* An example:\n#include "a/y.h"\n*/\n#include "gen/config.h"\n#include <vector>\n'
                       'inline const char* kSource = R"x(\n#include "a/y.h"\n)x";\n',
              "a/y.h": '#include "a/x.h"\n'}),
        ]
        for name, files in cases:
            with self.subTest(name):
                status, out = run_on(files)
                self.assertEqual(status, 0, out)
                self.assertIn("no include circle", out)


if __name__ == "__main__":
    unittest.main()
