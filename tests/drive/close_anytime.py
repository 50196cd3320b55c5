#!/usr/bin/python3
"""Closing the window at any moment of an analysis or a download: the
program exits with status 0 within a second, with no crash or sanitizer
report, no engine or ffmpeg process is left, and the settings file holds the
choices. usage: close_anytime.py STAGE_BIN (BASE_URL | --server-dir DIR)"""
import os
import re
import sys
import time

from xwin import Program

SETTINGS = ("[settings]\nQuality: 720p\nformat = mp4 (Video)\ncookie_browser = Keine (manuell/kein Login)\n"
            "notiz = bleibt\n")
EXPECTED_LINES = ["quality = 720p", "format = mp4 (Video)", "notiz = bleibt"]


def attempt(stage_bin, url, download, delay):
    p = Program(stage_bin, settings=SETTINGS.replace("[settings]\n", "[settings]\noutput_dir = {ROOT}/downloads\n"))
    try:
        # The target folder lives in the temporary root; every engine process
        # works in a folder inside it.
        p.keys("alt+l")
        p.type(url)
        p.keys("alt+w")
        if download:
            time.sleep(2.5)  # the analysis of one link takes about a second
            p.keys("alt+d")
        time.sleep(delay)
        status, took = p.close_and_wait()
        problems = []
        if status is None:
            problems.append("did not exit within 5 s")
        elif status != 0:
            problems.append("exit status %s" % status)
        elif took > 1.0:
            problems.append("exit took %.2f s" % took)
        err = p.stderr()
        if "Sanitizer" in err or "runtime error" in err:
            problems.append("sanitizer report:\n" + err[-3000:])
        time.sleep(0.3)
        left = p.processes_left()
        if left:
            problems.append("left running: %s" % left)
        # Nothing partial stays: at most finished videos, directly in the folder.
        downloads = os.path.join(p.root, "downloads")
        for dirpath, dirnames, filenames in os.walk(downloads):
            for name in dirnames + filenames:
                if dirpath != downloads or not name.endswith(".mp4") or re.search(r"\.f[0-9]+\.", name):
                    problems.append("left in the target folder: %s" % os.path.join(dirpath, name))
        if status == 0:
            text = p.settings()
            for line in EXPECTED_LINES:
                if line not in text.splitlines():
                    problems.append("settings lack %r:\n%s" % (line, text))
        return took, problems
    finally:
        p.cleanup()


def main():
    stage_bin, base = sys.argv[1], sys.argv[2]
    if base == "--server-dir":
        with open(sys.argv[3] + "/port") as f:
            base = "http://127.0.0.1:" + f.read().strip()
    cases = [(False, d) for d in (0.0, 0.3, 0.8)] + [(True, d) for d in (0.0, 0.2, 0.6, 1.2, 2.0)]
    failed = 0
    for download, delay in cases:
        url = base + ("/hls/master.m3u8" if download else "/feed.rss")
        took, problems = attempt(stage_bin, url, download, delay)
        what = "download" if download else "analysis"
        print("%-8s close after %.1f s: exit in %.2f s %s" % (what, delay, took, "ok" if not problems else "FAILED"))
        for pr in problems:
            print("   ", pr)
        failed += bool(problems)
    print("%d passed, %d failed" % (len(cases) - failed, failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
