"""Drives the real program as a user would: a copy of the staged program in a
temporary root, keys through xdotool, and the window closed by the window
manager's WM_DELETE_WINDOW message (python3-xlib), as a close button does."""
import os
import shutil
import subprocess
import tempfile
import time

from Xlib import X, display, protocol

TITLE = "Vintaro-Downloader"


class Program:
    def __init__(self, stage_bin, settings=None, env=None, user=None, folders=(), engine=None):
        """settings: text of VT-Config.ini; "{ROOT}" stands for the root folder.
        user: run the program as this (unprivileged) user.
        folders: made in the root before the program starts.
        engine: a file put beside the program as its yt-dlp."""
        self.root = tempfile.mkdtemp(prefix="vt-drive-")
        self.bin = os.path.join(self.root, "programm")
        os.makedirs(self.bin)
        for name in ("vintaro-downloader", "vintaro-check", "fertig.wav"):
            shutil.copy2(os.path.join(stage_bin, name), self.bin)
        if engine:
            shutil.copy2(engine, os.path.join(self.bin, "yt-dlp"))
        for name in folders:
            os.makedirs(os.path.join(self.root, name), exist_ok=True)
        if settings is not None:
            with open(os.path.join(self.root, "VT-Config.ini"), "w", encoding="utf-8") as f:
                f.write(settings.replace("{ROOT}", self.root))
        self.stderr_path = os.path.join(self.root, "stderr.log")
        self._stderr_file = open(self.stderr_path, "wb")
        argv = [os.path.join(self.bin, "vintaro-downloader")]
        env = dict(os.environ, **(env or {}))
        if user:
            os.chmod(self.root, 0o755)
            auth = os.environ.get("XAUTHORITY")
            if auth:  # the user must be able to reach the display
                copy = os.path.join(self.root, "Xauthority")
                shutil.copyfile(auth, copy)
                os.chmod(copy, 0o644)
                env["XAUTHORITY"] = copy
            env["HOME"] = self.root
            argv = ["setpriv", "--reuid=" + user, "--regid=nogroup", "--clear-groups"] + argv
        self.proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=self._stderr_file, env=env)
        self.window = self._find_window()
        time.sleep(0.5)  # let the window settle as a person would

    def _find_window(self, timeout=20):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if self.proc.poll() is not None:
                raise RuntimeError("program ended at start: %s" % self.stderr())
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % TITLE],
                                 capture_output=True, text=True).stdout.split()
            for wid in out:
                pid = subprocess.run(["xdotool", "getwindowpid", wid], capture_output=True,
                                     text=True).stdout.strip()
                if pid == str(self.proc.pid):  # setpriv executes the program in place
                    return int(wid)
            time.sleep(0.05)
        raise RuntimeError("no window")

    def keys(self, *names):
        subprocess.run(["xdotool", "windowfocus", "--sync", str(self.window)], check=True)
        for n in names:
            subprocess.run(["xdotool", "key", "--clearmodifiers", n], check=True)

    def type(self, text):
        subprocess.run(["xdotool", "windowfocus", "--sync", str(self.window)], check=True)
        subprocess.run(["xdotool", "type", "--delay", "2", text], check=True)

    def close(self):
        """Sends WM_DELETE_WINDOW to the toplevel, as a close button does."""
        d = display.Display()
        win = d.create_resource_object("window", self.window)
        protocols = d.intern_atom("WM_PROTOCOLS")
        delete = d.intern_atom("WM_DELETE_WINDOW")
        ev = protocol.event.ClientMessage(window=win, client_type=protocols,
                                          data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        win.send_event(ev, event_mask=X.NoEventMask)
        # A round trip, not a flush: a connection closed right after the
        # request now and then lost it before the server had read it.
        d.sync()
        d.close()

    def window_mapped(self):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % TITLE],
                             capture_output=True, text=True).stdout.split()
        return str(self.window) in out

    def close_and_wait(self, timeout=5.0):
        """Closes the window as a user does and returns (exit status or None,
        seconds from the close request to the exit)."""
        self.close()
        start = time.monotonic()
        status = self.wait_exit(timeout)
        took = time.monotonic() - start
        if status is None:
            self.dump_stacks()
        return status, took

    def wait_exit(self, timeout):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def settings(self):
        with open(os.path.join(self.root, "VT-Config.ini"), encoding="utf-8") as f:
            return f.read()

    def processes_left(self):
        """Processes (other than the program) whose command line names the
        root or that work in a folder below it."""
        left = []
        for pid in os.listdir("/proc"):
            if not pid.isdigit() or int(pid) == self.proc.pid:
                continue
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    cmd = f.read().replace(b"\0", b" ").decode("utf-8", "replace")
            except OSError:
                continue
            try:
                cwd = os.readlink("/proc/%s/cwd" % pid)
            except OSError:
                cwd = ""
            if self.root in cmd or cwd.startswith(self.root + "/"):
                left.append(cmd)
        return left

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def cleanup(self):
        self.kill()
        self._stderr_file.close()
        shutil.rmtree(self.root, ignore_errors=True)
