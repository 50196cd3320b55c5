#!/usr/bin/python3
"""The Linux menu entry as a desktop uses it. scripts/install-desktop-entry.sh
places it for a user of its own (a temporary HOME) for a build tree whose
path holds the characters the entry must quote (blank, umlaut, '"', '`',
'$', '\\'; not '%', written '%%' as the freedesktop rules say, which GLib
2.74 looks for on disk before it turns it back into '%'); then:
  - desktop-file-validate accepts the entry;
  - GTK's icon theme finds the icon by its name, in the user's hicolor folder;
  - GLib's launcher (what GNOME's menu calls) starts that tree's program
    from the entry's Exec, whose window carries the entry's StartupWMClass
    and which writes its settings into that tree.
usage: desktop_entry.py SOURCE_DIR BUILD_DIR   (needs a display)"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

home = tempfile.mkdtemp(prefix="vt-menu-")
# Before GLib reads them: the user's data folder is HOME/.local/share.
os.environ["HOME"] = home
os.environ.pop("XDG_DATA_HOME", None)

import gi  # noqa: E402

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gio, Gtk  # noqa: E402
from Xlib import X, display, protocol  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xwin import TITLE  # noqa: E402

NAME = "vintaro-downloader"


def build_tree(build_dir, parent):
    """A copy of the build's program and icons, laid out as a build."""
    tree = os.path.join(parent, 'Menü "neu" $HOME `x` \\ende')
    programm = os.path.join(tree, "stage", "programm")
    os.makedirs(programm)
    for name in ("vintaro-downloader", "vintaro-check", "fertig.wav"):
        shutil.copy2(os.path.join(build_dir, "stage", "programm", name), programm)
    shutil.copytree(os.path.join(build_dir, "icon"), os.path.join(tree, "icon"))
    return tree


def find_window(pid, timeout=20):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % TITLE],
                             capture_output=True, text=True).stdout.split()
        for wid in out:
            owner = subprocess.run(["xdotool", "getwindowpid", wid], capture_output=True, text=True).stdout
            if owner.strip() == str(pid):
                return int(wid)
        time.sleep(0.05)
    return None


def main():
    source_dir, build_dir = sys.argv[1:3]
    problems = []
    tree = build_tree(os.path.abspath(build_dir), home)
    program = os.path.join(tree, "stage", "programm", NAME)
    subprocess.run([os.path.join(source_dir, "scripts", "install-desktop-entry.sh"), tree], check=True)
    entry = os.path.join(home, ".local", "share", "applications", NAME + ".desktop")

    check = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
    if check.returncode != 0 or check.stdout.strip():
        problems.append("desktop-file-validate: %s" % check.stdout)

    icon = Gtk.IconTheme.get_default().lookup_icon(NAME, 48, 0)
    expected_icon = os.path.join(home, ".local", "share", "icons", "hicolor", "48x48", "apps", NAME + ".png")
    if icon is None or icon.get_filename() != expected_icon:
        problems.append("icon by name: %s" % (icon and icon.get_filename()))

    info = Gio.DesktopAppInfo.new_from_filename(entry)
    pids = []
    info.launch_uris_as_manager([], None, GLib.SpawnFlags.DO_NOT_REAP_CHILD, None, None,
                                lambda _info, pid, _data: pids.append(pid), None)
    if len(pids) != 1:
        problems.append("launched: %s" % pids)
    else:
        pid = pids[0]
        try:
            window = find_window(pid)
            if window is None:
                problems.append("no window")
            else:
                # GLib starts gio-launch-desktop, which becomes the program
                # in the same process: asked once the window is up.
                exe = os.readlink("/proc/%d/exe" % pid)
                if exe != program:
                    problems.append("Exec started %r, not %r" % (exe, program))
                wm_class = subprocess.run(["xprop", "-id", str(window), "WM_CLASS"], capture_output=True,
                                          text=True).stdout
                if '"Vintaro-downloader"' not in wm_class:
                    problems.append("StartupWMClass does not match %s" % wm_class.strip())
                d = display.Display()
                win = d.create_resource_object("window", window)
                ev = protocol.event.ClientMessage(window=win, client_type=d.intern_atom("WM_PROTOCOLS"),
                                                  data=(32, [d.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime,
                                                             0, 0, 0]))
                win.send_event(ev, event_mask=X.NoEventMask)
                d.sync()
                d.close()
            end = time.monotonic() + 20
            status = None
            while status is None and time.monotonic() < end:
                done, code = os.waitpid(pid, os.WNOHANG)
                status = os.waitstatus_to_exitcode(code) if done else None
                time.sleep(0.05)
            if status != 0:
                problems.append("exit status %s" % status)
            if not os.path.isfile(os.path.join(tree, "stage", "VT-Config.ini")):
                problems.append("no settings written in the tree the entry starts")
        finally:
            try:
                os.kill(pid, 9)
                os.waitpid(pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass

    shutil.rmtree(home, ignore_errors=True)
    for p in problems:
        print("   ", p)
    print("%d passed, %d failed" % (0 if problems else 1, 1 if problems else 0))
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
