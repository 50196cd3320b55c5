#!/usr/bin/python3
"""A settings file that cannot be written on close (its folder is read-only
for the user running the program): the window still closes with status 0
and the old file is untouched. usage: readonly_settings.py STAGE_BIN"""
import os
import sys
import time

from xwin import Program

OLD = "[settings]\nquality = 720p\n; von Hand geschrieben\n"


def main():
    if os.geteuid() != 0:
        print("0 passed, 0 failed, 1 skipped: needs root to run the program as another user")
        return
    p = Program(sys.argv[1], settings=OLD, user="nobody", folders=["downloads"])
    problems = []
    try:
        ini = os.path.join(p.root, "VT-Config.ini")
        os.chmod(ini, 0o644)
        before = os.stat(ini)
        p.keys("alt+q", "Down")  # a changed choice that cannot be saved
        time.sleep(0.3)
        status, took = p.close_and_wait()
        if status != 0:
            problems.append("exit status %s, stderr: %s" % (status, p.stderr()[-2000:]))
        with open(ini) as f:
            if f.read() != OLD:
                problems.append("the old settings file was changed")
        if os.stat(ini).st_mtime_ns != before.st_mtime_ns:
            problems.append("the old settings file was touched")
        leftovers = [n for n in os.listdir(p.root) if n.startswith("VT-Config.ini.")]
        if leftovers:
            problems.append("temporary files left: %s" % leftovers)
    finally:
        p.cleanup()
    for pr in problems:
        print("   ", pr)
    print("%d passed, %d failed" % (0 if problems else 1, 1 if problems else 0))
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
