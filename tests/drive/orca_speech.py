#!/usr/bin/python3
"""Orca speaks every status text exactly once. Orca runs against the real
window with a debug file; a keyboard-only job runs against the loopback media
server (analysis, selection, download of three videos, whose texts follow
each other closely), and what Orca said is read from its "SPEECH OUTPUT" lines.
The download is started as screen-reader users start it, with Tab to
"Download starten" and Space: the focus then moves to the list, and while
the rows take their outcomes each title is still spoken only twice, at its
start and at its end.

Run inside a private D-Bus session with the accessibility bus (atspi_session.sh):
usage: orca_speech.py STAGE_BIN SERVER_DIR
Exits 77 (skipped) when this user already runs an Orca: a second one will not
start, and taking over the user's own screen reader is not a test's business."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from xwin import Program

WINDOW = "Vintaro-Downloader"
FIELD = "Link (Facebook, Twitter/X, Vimeo):"
ANALYSING = "Analysiere Link, bitte warten..."
FOUND = "3 Video(s) gefunden und ausgewaehlt. Auswahl kann mit Leertaste geaendert werden."
ALL = "Alle Videos ausgewaehlt."
NONE = "Auswahl aufgehoben."
# For each video n of 3, followed by its title:
LOADING = "Lade %d von 3: "
FINISHED = "Video %d von 3 fertig: "
RUNNING = "Video %d von 3: "  # running percentages: a quarter is spoken once, without the title
DONE = "Download abgeschlossen. 3 Video(s) verarbeitet."
TITLES = ("Clip A", "Clip B", "Clip C")
LIST = "Videoliste, Auswahl mit Leertaste."

# Orca writes its debug file through a block-buffered Python file; this
# customization, which Orca loads from its settings folder at start, makes it
# line-buffered so that every spoken line can be read as soon as it is said.
CUSTOMIZATION = """\
from orca import debug
if debug.debugFile:
    debug.debugFile.reconfigure(line_buffering=True)
"""


# Speech Dispatcher's configuration in Orca's private config folder: only the
# dummy output module. Orca logs what it says before any voice speaks it, so
# the test needs no real speech; and a real voice where no sound reaches
# anyone (espeak-ng's module on a machine without a sound server) can keep
# Orca waiting until nothing more is said.
SPEECHD_CONF = """\
LogLevel 3
AddModule "dummy" "sd_dummy" ""
DefaultModule dummy
"""


def spoken(debug_file):
    """Every utterance in Orca's debug file, in order."""
    try:
        with open(debug_file, encoding="utf-8", errors="replace") as f:
            # 08:00:41.449234 - SPEECH OUTPUT: '3 Video(s) gefunden ...' voice=system{...}
            return re.findall(r"SPEECH OUTPUT: '(.*?)'(?: voice=\w+)? ?\{", f.read())
    except OSError:
        return []


def wait_for(debug_file, predicate, timeout=30):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if predicate(spoken(debug_file)):
            return True
        time.sleep(0.1)
    return False


def stop(proc):
    if proc and proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def main():
    stage_bin, server_dir = sys.argv[1], sys.argv[2]
    if subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], capture_output=True).returncode == 0:
        print("skipped: this user already runs Orca")
        sys.exit(77)
    with open(os.path.join(server_dir, "port")) as f:
        base = "http://127.0.0.1:" + f.read().strip()
    home = tempfile.mkdtemp(prefix="vt-orca-")
    prefs = os.path.join(home, "prefs")
    os.makedirs(prefs)
    with open(os.path.join(prefs, "orca-customizations.py"), "w") as f:
        f.write(CUSTOMIZATION)
    debug = os.path.join(home, "orca.debug")
    run_dir = os.path.join(home, "run")
    os.makedirs(run_dir, mode=0o700)
    speechd_dir = os.path.join(home, "config", "speech-dispatcher")
    os.makedirs(speechd_dir)
    with open(os.path.join(speechd_dir, "speechd.conf"), "w") as f:
        f.write(SPEECHD_CONF)
    # Orca's own HOME and runtime folder: no user settings of this machine,
    # and a Speech Dispatcher of its own with the configuration above, which
    # Orca spawns and which ends by itself a few seconds after Orca has gone.
    env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=run_dir, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_DATA_HOME=os.path.join(home, "data"))
    orca_err = open(os.path.join(home, "orca.err"), "w")
    orca = subprocess.Popen(["orca", "-u", prefs, "--debug-file=" + debug],
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=orca_err, env=env)
    p = None
    failures = []
    try:
        if not wait_for(debug, lambda said: "Screen reader on." in said, timeout=60):
            failures.append("Orca did not start (no \"Screen reader on.\")")
            return failures, debug, home
        p = Program(stage_bin, settings="[settings]\noutput_dir = {ROOT}/downloads\n", folders=["downloads"])
        # Alt+L gives the window the focus (there is no window manager) and
        # puts it into the link field: Orca follows the window once it
        # announces it or the field with its label.
        p.keys("alt+l")
        if not wait_for(debug, lambda said: any(s.startswith((WINDOW, FIELD)) for s in said), timeout=30):
            failures.append("Orca did not follow the window")
            print("FAIL  Orca did not announce the window or the link field")
        p.type(base + "/feed.rss")
        p.keys("alt+w")
        wait_for(debug, lambda said: FOUND in said)
        p.keys("alt+k")
        wait_for(debug, lambda said: NONE in said)
        p.keys("alt+a")
        wait_for(debug, lambda said: ALL in said)
        # The cookie file's button is the last control before the button.
        p.keys("alt+c")
        time.sleep(0.5)
        p.keys("Tab")
        wait_for(debug, lambda said: said and said[-1].startswith("Download starten"), timeout=10)
        p.keys("space")
        wait_for(debug, lambda said: DONE in said, timeout=90)
        time.sleep(1)  # anything said twice would follow at once
        said = spoken(debug)
        starting = lambda prefix: [s for s in said if s.startswith(prefix)]
        sequence = [ANALYSING, FOUND, NONE, ALL]
        for n in (1, 2, 3):
            sequence += [LOADING % n, FINISHED % n]
        sequence.append(DONE)
        counts = [len(starting(t)) if t.endswith(" ") else said.count(t) for t in sequence]
        for text, n in zip(sequence, counts):
            print(("ok    " if n == 1 else "FAIL  ") + "spoken %d time(s): %s" % (n, text + ("…" if text.endswith(" ") else "")))
            if n != 1:
                failures.append(text)
        for n in (1, 2, 3):
            running = starting(RUNNING % n)
            titled = [s for s in said if s.startswith("Video %d von 3 (" % n)]
            ok = len(running) <= 3 and len(set(running)) == len(running) and not titled
            print(("ok    " if ok else "FAIL  ") + "running percentages of video %d, each once: %s" % (n, running))
            if not ok:
                failures.append(RUNNING % n)
        # The focus leaves the disabled button for the list, and Orca says so.
        first = said.index(starting(LOADING % 1)[0]) if starting(LOADING % 1) else len(said)
        heard_list = LIST in said[:first]
        print(("ok    " if heard_list else "FAIL  ") + "the focus moves to the list when the run starts")
        if not heard_list:
            failures.append("focus in the list")
        # From the run's first text on, each title twice: its start, its end.
        for title in TITLES:
            with_title = [s for s in said[first:] if title in s]
            ok = len(with_title) == 2
            print(("ok    " if ok else "FAIL  ") + "%s spoken twice in the run: %s" % (title, with_title))
            if not ok:
                failures.append("title " + title)
        # The texts in the order the program showed them.
        if not failures:
            order = [said.index(starting(t)[0]) for t in sequence]
            if order != sorted(order):
                failures.append("spoken out of order")
                print("FAIL  spoken out of order")
        files = os.listdir(os.path.join(p.root, "downloads"))
        if len(files) != 3:
            failures.append("downloaded: %s" % files)
            print("FAIL  downloaded: %s" % files)
        return failures, debug, home
    finally:
        if p:
            p.cleanup()
        stop(orca)
        orca_err.close()


if __name__ == "__main__":
    failures, debug_file, home_dir = main()
    if failures:
        print("Orca said:")
        print("\n".join("  " + s for s in spoken(debug_file)))
        # What Orca's debug file says about each text it did not speak once:
        # whether its event came, and what Orca made of it.
        try:
            with open(debug_file, encoding="utf-8", errors="replace") as f:
                lines = f.read().splitlines()
        except OSError:
            lines = []
        for text in failures:
            key = text.rstrip(" …")
            hits = [i for i, line in enumerate(lines) if key in line]
            print("Orca's debug file on %r: %d line(s)" % (key, len(hits)))
            for i in hits[:6]:
                for line in lines[max(0, i - 3):i + 4]:
                    print("    " + line[:300])
                print("    --")
        keep = os.environ.get("VT_KEEP_ORCA_DEBUG")
        if keep:
            shutil.copy(debug_file, keep)
        with open(os.path.join(home_dir, "orca.err"), errors="replace") as f:
            print(f.read()[-3000:])
    shutil.rmtree(home_dir, ignore_errors=True)
    print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
    sys.exit(1 if failures else 0)
