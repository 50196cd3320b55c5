#!/usr/bin/env python3
"""Writes the zip a Windows user downloads:

    Vintaro-Downloader/LIESMICH.txt         UTF-8 with BOM, CR LF
    Vintaro-Downloader/downloads/           empty
    Vintaro-Downloader/ffmpeg_bin/          empty
    Vintaro-Downloader/programm/vintaro-downloader.exe, fertig.wav
    Vintaro-Downloader/programm/de/wxstd-3.2.mo

with the executable stripped of its debugging information. Refuses an
executable that needs a DLL beside it (the runtime of the compiler,
wxWidgets, libpng or zlib): it must start from the bare folder."""
import argparse
import os
import re
import subprocess
import shutil
import sys
import tempfile
import zipfile

TOP = "Vintaro-Downloader"
# DLLs that are not part of Windows and would have to ship beside the program.
FOREIGN_DLL = re.compile(r"^(lib.*|.*wx.*|zlib.*|.*png.*|.*pthread.*|.*stdc\+\+.*|.*gcc.*)\.dll$", re.I)


def imported_dlls(objdump, exe):
    out = subprocess.run([objdump, "-p", exe], check=True, capture_output=True, text=True).stdout
    return re.findall(r"DLL Name: (\S+)", out)


def readme_bytes(source):
    with open(source, encoding="utf-8") as f:
        text = f.read()
    return b"\xef\xbb\xbf" + text.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8")


def add_dir(z, name):
    info = zipfile.ZipInfo(name.rstrip("/") + "/", date_time=(2024, 1, 1, 0, 0, 0))
    info.external_attr = (0o40755 << 16) | 0x10  # Unix mode and the MS-DOS directory flag
    z.writestr(info, b"")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--out", required=True)
    p.add_argument("--program", required=True)
    p.add_argument("--sound", required=True)
    p.add_argument("--catalog", required=True)
    p.add_argument("--readme", required=True)
    p.add_argument("--objdump", required=True)
    p.add_argument("--strip", required=True)
    a = p.parse_args()

    foreign = [d for d in imported_dlls(a.objdump, a.program) if FOREIGN_DLL.match(d)]
    if foreign:
        sys.exit(f"{a.program} needs DLLs that are not part of Windows: {', '.join(foreign)}")

    tmp = tempfile.mkdtemp()
    stripped = os.path.join(tmp, "vintaro-downloader.exe")
    shutil.copyfile(a.program, stripped)
    subprocess.run([a.strip, "--strip-debug", stripped], check=True)

    partial = a.out + ".part"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as z:
        for d in ("", "downloads", "ffmpeg_bin", "programm", "programm/de"):
            add_dir(z, f"{TOP}/{d}")
        z.writestr(f"{TOP}/LIESMICH.txt", readme_bytes(a.readme))
        z.write(stripped, f"{TOP}/programm/vintaro-downloader.exe")
        z.write(a.sound, f"{TOP}/programm/fertig.wav")
        z.write(a.catalog, f"{TOP}/programm/de/wxstd-3.2.mo")
    os.replace(partial, a.out)
    shutil.rmtree(tmp)


if __name__ == "__main__":
    main()
