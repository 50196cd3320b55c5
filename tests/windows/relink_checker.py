#!/usr/bin/env python3
"""Follows the note in Vintaro-Downloader-quellen.zip as a user would who
links vintaro-check.exe with an FFmpeg of their own: takes
vintaro-check/'s sources and the command of vintaro-check/BAUEN.txt
from the zip, runs that command with FFMPEG and JSON standing for the
folders given, and runs the result under wine on a complete MP4.

    relink_checker.py SOURCES_ZIP FFMPEG_DIR JSON_INCLUDE_DIR MP4

Exit status 0 when the checker it builds greets and reads the file without
an error; else what went wrong is printed."""
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import zipfile


def win(path):
    """A Unix path as wine shows it (drive Z: is the Unix root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def main():
    sources_zip, ffmpeg_dir, json_dir, mp4 = sys.argv[1:5]
    with tempfile.TemporaryDirectory() as tmp, zipfile.ZipFile(sources_zip) as z:
        note = z.read("vintaro-check/BAUEN.txt").decode("utf-8-sig")
        for member in z.namelist():
            if member.startswith("vintaro-check/") and member.endswith((".cpp", ".h")):
                with open(os.path.join(tmp, os.path.basename(member)), "wb") as f:
                    f.write(z.read(member))
        # Only the one header, as a user who fetched it alone has it.
        shutil.copytree(os.path.join(json_dir, "nlohmann"), os.path.join(tmp, "json", "nlohmann"))
        commands = [line for line in note.splitlines() if line.startswith("x86_64-w64-mingw32-g++")]
        if len(commands) != 1:
            sys.exit(f"BAUEN.txt names {len(commands)} commands, not one:\n{note}")

        def placed(word):  # -I"FFMPEG/include", "FFMPEG/lib/libavformat.a", -I"JSON"
            word = word.replace("FFMPEG/", ffmpeg_dir.rstrip("/") + "/")
            return word[:-len("JSON")] + os.path.join(tmp, "json") if word in ("JSON", "-IJSON") else word

        argv = [placed(word) for word in shlex.split(commands[0])]
        r = subprocess.run(argv, cwd=tmp, capture_output=True, text=True)
        if r.returncode != 0:
            sys.exit(f"the command of BAUEN.txt failed ({r.returncode}):\n{shlex.join(argv)}\n{r.stderr}")
        r = subprocess.run(["wine", os.path.join(tmp, "vintaro-check.exe")], input=b"1 " + win(mp4).encode() + b"\0",
                           capture_output=True, timeout=120)
        lines = r.stdout.decode(errors="replace").splitlines()
        if r.returncode != 0 or len(lines) != 2 or not lines[0].startswith("vintaro-check 2 FFmpeg "):
            sys.exit(f"the checker built: status {r.returncode}, lines {lines}, "
                     f"{r.stderr.decode(errors='replace')[-300:]}")
        answer = json.loads(lines[1])
        if answer.get("id") != 1 or answer.get("complete") is not True or not answer.get("packets"):
            sys.exit(f"the checker built read {mp4} as: {lines[1]}")
        print(f"{lines[0]}; {lines[1]}")


if __name__ == "__main__":
    main()
