#!/usr/bin/python3
"""The program killed with SIGKILL during a real download: within 3 s no
engine or FFmpeg process of it is left, and the next run into the same
target folder removes the work folder it left behind.
usage: killed_program.py STAGE_BIN --server-dir DIR"""
import os
import shutil
import sys
import time

from xwin import Program

SETTINGS = "[settings]\noutput_dir = {ROOT}/downloads\nformat = mp4 (Video)\n"


def work_folders(downloads):
    try:
        return sorted(n for n in os.listdir(downloads) if n.startswith(".vintaro-arbeit-"))
    except OSError:
        return []


def wait_for(check, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if check():
            return True
        time.sleep(0.05)
    return check()


def start_run(program, started, timeout=60):
    """Presses Alt+D until the run has visibly started."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        program.keys("alt+d")
        if wait_for(started, 0.5):
            return True
    return False


def main():
    stage_bin = sys.argv[1]
    with open(sys.argv[3] + "/port") as f:
        base = "http://127.0.0.1:" + f.read().strip()
    problems = []
    p = Program(stage_bin, settings=SETTINGS)
    downloads = os.path.join(p.root, "downloads")
    try:
        p.keys("alt+l")
        p.type(base + "/stall/clip.mp4")  # the engine waits for more, printing nothing
        p.keys("alt+w")
        # "Download starten" works once the analysis has ended.
        if not start_run(p, lambda: work_folders(downloads)):
            problems.append("the run did not start")
        time.sleep(1.0)  # the engine is at work, waiting for the rest
        p.kill()  # SIGKILL: nothing of the program runs any more
        if not wait_for(lambda: not p.processes_left(), 3.0):
            problems.append("left running 3 s after the kill: %s" % p.processes_left())
        left_folders = work_folders(downloads)
        if not left_folders:
            problems.append("no work folder to clear (the run had not begun)")
        print("killed; left behind: %s" % left_folders)

        # The next run into that folder: the old work folder goes at its start.
        again = Program(stage_bin, settings=SETTINGS.replace("{ROOT}", p.root))
        try:
            again.keys("alt+l")
            again.type(base + "/clip.mp4")
            again.keys("alt+w")
            start_run(again, lambda: work_folders(downloads) != left_folders or "clip.mp4" in os.listdir(downloads))
            if not wait_for(lambda: "clip.mp4" in os.listdir(downloads) and not work_folders(downloads), 60):
                problems.append("after the next run: %s" % sorted(os.listdir(downloads)))
            again.close_and_wait()
        finally:
            again.kill()
            again._stderr_file.close()
            shutil.rmtree(again.root, ignore_errors=True)
    finally:
        p.cleanup()
    for pr in problems:
        print("   ", pr)
    print("ok" if not problems else "FAILED")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
