#!/usr/bin/python3
"""The window as a screen reader sees it on Linux (AT-SPI): every input
control is labelled by its label, the browser choice and the cookie-file
picker are described by the hint below them, the list is named, the groups
carry their own captions, the gauge has a name; and the mnemonics move the
focus (or press) without opening a dialog. The toolkit's own texts are
German under a locale of another language (the cookie-file button's empty
state, the file dialog's buttons). A job started with Tab and Space keeps a
control focused while it runs and after it, and Escape ends it.
Run inside a private D-Bus session: usage: atspi_window.py STAGE_BIN"""
import os
import subprocess
import sys
import time

import pyatspi

from xwin import Program

LINK = "Link (Facebook, Twitter/X, Vimeo):"
BROWSER = "Cookies aus Browser übernehmen (für private/eingeloggte Inhalte):"
COOKIE_FILE = "Cookie-Datei (Fallback, falls Browser-Import nicht funktioniert):"
BROWSER_HINT = ("Hinweis: Der gewählte Browser sollte beim Download geschlossen sein, sonst kann die "
                "Cookie-Datenbank gesperrt sein. Wird hier ein Browser gewählt, hat das Vorrang vor der "
                "Cookie-Datei unten.")
COOKIE_HINT = ("Hinweis: Cookies mit einer Browser-Erweiterung (z. B. \"Get cookies.txt\") im Netscape-Format "
               "exportieren. Nur nötig, wenn ein Video ohne Login nicht abrufbar ist.")
LABELLED = {  # label text -> (role, description: the hint that explains the control, else none)
    LINK: ("text", "Link eines einzelnen Videos von Facebook, Twitter/X oder Vimeo, oder einer Vimeo-Seite mit "
                   "mehreren Videos (Kanal, Album, Gruppe)."),
    "Qualität:": ("combo box", ""),
    "Format:": ("combo box", ""),
    "Zielordner:": ("combo box", ""),
    BROWSER: ("combo box", BROWSER_HINT),
    COOKIE_FILE: ("push button", COOKIE_HINT),
}
# key -> the control (by its label) it must reach. A GTK combo box does not
# report focus to AT-SPI (its inner button has it), so for combo boxes an
# arrow key after the mnemonic must change the choice; it is changed back
# afterwards.
MNEMONICS = [
    ("alt+l", LINK, None), ("alt+q", "Qualität:", "Down"),
    ("alt+f", "Format:", "Down"), ("alt+z", "Zielordner:", "Up"),
    ("alt+b", BROWSER, "Down"), ("alt+c", COOKIE_FILE, None),
]
BACK = {"Down": "Up", "Up": "Down"}

failures = []


def check(cond, what):
    print(("ok    " if cond else "FAIL  ") + what)
    if not cond:
        failures.append(what)


def find_app(pid, timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        for app in pyatspi.Registry.getDesktop(0):
            try:
                if app and app.get_process_id() == pid:
                    return app
            except Exception:
                pass
        time.sleep(0.2)
    raise RuntimeError("the window does not appear on the accessibility bus")


def walk(acc):
    yield acc
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def relation_targets(acc, kind):
    out = []
    for r in acc.getRelationSet():
        if r.getRelationType() == kind:
            out += [r.getTarget(i) for i in range(r.getNTargets())]
    return out


def label_of(acc):
    labels = [t.name for t in relation_targets(acc, pyatspi.RELATION_LABELLED_BY)]
    return labels[0] if len(labels) == 1 else None


def focused(app):
    for acc in walk(app):
        if acc.getState().contains(pyatspi.STATE_FOCUSED):
            return acc
    return None


def status_of(app):
    # The status line is an info bar to assistive technology, so that
    # screen readers speak each new text.
    bars = [n for n in walk(app) if n.getRoleName() == "info bar"]
    return bars[0].name if len(bars) == 1 else None


def wait_for(pred, timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        if pred():
            return True
        time.sleep(0.1)
    return pred()


def keyboard_only_run(stage_bin):
    """The whole job from the keyboard: Alt+L, the link, Alt+W, Space on a
    list item, Alt+D; the result is in the status line. Then Enter and
    Escape, and Alt+M."""
    fake = os.environ["VT_FAKE_ENGINE"]  # the stand-in engine as the build made it
    p = Program(stage_bin, settings="[settings]\noutput_dir = {ROOT}/downloads\n", folders=["downloads"],
                engine=fake, env={"VT_FAKE_MODE": "no-newline-list",
                                  # The release host only through a proxy where nothing listens.
                                  "https_proxy": "http://127.0.0.1:9", "HTTPS_PROXY": "http://127.0.0.1:9",
                                  "no_proxy": "", "NO_PROXY": ""})
    try:
        app = find_app(p.proc.pid)
        p.keys("alt+l")
        p.type("http://127.0.0.1:9/liste")
        p.keys("alt+w")
        check(wait_for(lambda: (status_of(app) or "").startswith("3 Video(s)")), "alt+w analyses the link")
        p.keys("alt+l", "Tab", "Tab")  # link field, "Weiter", the list's first item
        time.sleep(0.3)
        p.keys("space")
        time.sleep(0.3)
        table = [n for n in walk(app) if n.getRoleName() == "table"][0]
        # Each row has a check cell (no text) and a title cell.
        checked = [n.getState().contains(pyatspi.STATE_CHECKED) for n in walk(table)
                   if n.getRoleName() == "table cell" and not n.name]
        check(checked == [False, True, True], "space unchecks the first item (got %r)" % checked)
        p.keys("alt+d")
        check(wait_for(lambda: status_of(app) == "Download abgeschlossen. 2 Video(s) verarbeitet."),
              "alt+d downloads the two checked videos (status %r)" % status_of(app))
        # Tab to "Weiter" and Space, as screen-reader users start a job: a
        # control has the focus while it runs and after Escape has ended it.
        p.keys("alt+l", "ctrl+a")
        p.type("http://127.0.0.1:9/haengt")
        p.keys("Tab")
        time.sleep(0.3)
        f = focused(app)
        check(f is not None and f.name == "Weiter", "Tab reaches Weiter (got %r)" % (f and f.name))
        p.keys("space")
        check(wait_for(lambda: status_of(app) == "Analysiere Link, bitte warten..."), "Space starts the analysis")
        time.sleep(0.3)
        f = focused(app)
        check(f is not None and f.getState().contains(pyatspi.STATE_ENABLED),
              "a control has the focus while it runs (%r)" % (f and f.name))
        p.keys("Escape")
        check(wait_for(lambda: status_of(app) == "Analyse abgebrochen."),
              "Escape ends the analysis started with Space (status %r)" % status_of(app))
        time.sleep(0.3)
        f = focused(app)
        check(f is not None and f.getState().contains(pyatspi.STATE_ENABLED),
              "a control has the focus after it (%r)" % (f and f.name))
        # Enter in the link field analyses; Escape ends an analysis that
        # never answers.
        p.keys("alt+l", "ctrl+a")
        p.type("http://127.0.0.1:9/haengt")
        p.keys("Return")
        check(wait_for(lambda: status_of(app) == "Analysiere Link, bitte warten..."), "Enter starts the analysis")
        p.keys("Escape")
        check(wait_for(lambda: status_of(app) == "Analyse abgebrochen."),
              "Escape ends the analysis (status %r)" % status_of(app))
        p.keys("alt+l", "ctrl+a")
        p.type("http://127.0.0.1:9/liste")
        p.keys("Return")
        check(wait_for(lambda: (status_of(app) or "").startswith("3 Video(s)")),
              "Enter analyses again (status %r)" % status_of(app))
        p.keys("alt+m")
        check(wait_for(lambda: (status_of(app) or "").startswith(
                  "Das Modul yt-dlp konnte nicht geladen werden: keine Verbindung zum Server."), 90),
              "alt+m asks the release host for the engine (status %r)" % status_of(app))
    finally:
        p.cleanup()


def german_toolkit(app, p):
    """Under LANG=C.UTF-8: GTK's texts in German."""
    button = [n for n in walk(app) if label_of(n) == COOKIE_FILE and n.getRoleName() == "push button"]
    name = button[0].name if button else None
    # GTK's German catalog writes it in lower case.
    check(name == "(keine)", "the empty cookie-file button is named (keine), not (None) (got %r)" % name)
    p.keys("alt+c", "space")
    dialog = []
    wait_for(lambda: dialog.extend(n for n in app if n and n.getRoleName() in ("file chooser", "dialog")) or dialog, 10)
    buttons = [n.name for d in dialog for n in walk(d) if n.getRoleName() == "push button"] if dialog else []
    check("Abbrechen" in buttons and "Öffnen" in buttons, "the file dialog's buttons are German (%r)" % buttons)
    if dialog:
        subprocess.run(["xdotool", "key", "Escape"], check=False)
        time.sleep(0.5)


def main():
    env = {"LANG": "C.UTF-8", "LANGUAGE": "", "LC_ALL": "", "LC_MESSAGES": ""}
    p = Program(sys.argv[1], settings="[settings]\noutput_dir = {ROOT}/downloads\n", folders=["downloads"], env=env)
    try:
        app = find_app(p.proc.pid)
        nodes = list(walk(app))
        by_label = {label_of(n): n for n in nodes if label_of(n) and n.getRoleName() != "label"}
        for label, (role, desc) in LABELLED.items():
            node = by_label.get(label)
            check(node is not None and node.getRoleName() == role, "%r labels a %s" % (label, role))
            if node is None:
                continue
            check(node.description == desc, "%r is described by %r (got %r)" % (label, desc, node.description))
        tables = [n for n in nodes if n.getRoleName() == "table"]
        check(len(tables) == 1 and tables[0].name == "Videoliste, Auswahl mit Leertaste",
              "the list is named by its window name")
        if tables:
            group = tables[0].parent  # the nearest named panel above the list
            while group is not None and not (group.getRoleName() == "panel" and group.name):
                group = group.parent
            check(group is not None and group.name == "Gefundene Videos", "the list lies in the group 'Gefundene Videos'")
        for caption in ("Video- oder Profil-Link", "Gefundene Videos", "Optionen"):
            panels = [n for n in nodes if n.getRoleName() == "panel" and n.name == caption]
            check(len(panels) == 1 and not relation_targets(panels[0], pyatspi.RELATION_LABELLED_BY),
                  "group %r is named by its own caption only" % caption)
        bars = [n for n in nodes if n.getRoleName() == "progress bar"]
        check(len(bars) == 1 and bars[0].name, "the gauge has a name")

        windows_before = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."],
                                        capture_output=True, text=True).stdout.split()
        for key, target, arrow in MNEMONICS:
            p.keys(key)
            time.sleep(0.3)
            if arrow is None:
                f = focused(app)
                got = label_of(f) if f else None
                check(got == target, "%s moves the focus to %s (got %r)" % (key, target, got))
            else:
                combo = [n for n in walk(app) if label_of(n) == target and n.getRoleName() == "combo box"][0]
                before = combo.name
                p.keys(arrow)
                time.sleep(0.3)
                after = combo.name
                check(after != before, "%s reaches %s: %s changes %r to %r" % (key, target, arrow, before, after))
                p.keys(BACK[arrow])
                time.sleep(0.2)
        windows_after = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."],
                                       capture_output=True, text=True).stdout.split()
        check(len(windows_after) == len(windows_before), "no dialog opened on the way")
        p.keys("alt+a")
        check(wait_for(lambda: status_of(app) == "Alle Videos ausgewaehlt.", 5),
              "alt+a presses 'Alle auswählen'; the status line is an info bar (%r)" % status_of(app))
        # The window's status bar holds the current text too, where a screen
        # reader's key for the status bar finds it.
        bars = [n for n in walk(app) if n.getRoleName() == "status bar"]
        check(len(bars) == 1 and bars[0].name == "Alle Videos ausgewaehlt.",
              "the status bar holds the current text (%r)" % [b.name for b in bars])
        german_toolkit(app, p)
    finally:
        p.cleanup()
    keyboard_only_run(sys.argv[1])
    print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
