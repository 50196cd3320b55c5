#!/usr/bin/env python3
"""Writes the zip a Windows user downloads:

    Vintaro-Downloader/LIESMICH.txt         UTF-8 with BOM, CR LF
    Vintaro-Downloader/downloads/           empty
    Vintaro-Downloader/ffmpeg_bin/ffmpeg.exe, ffprobe.exe, .ffmpeg_ready
    Vintaro-Downloader/ffmpeg_bin/lizenzen/ FFmpeg's and LAME's licences and
                                            QUELLEN.txt (like LIESMICH.txt)
    Vintaro-Downloader/programm/vintaro-downloader.exe, vintaro-check.exe,
                                            fertig.wav
    Vintaro-Downloader/programm/de/wxstd-3.2.mo

with the executables stripped of their debugging information, and beside
it (--sources-out) the source packages that FFmpeg was built from, with
QUELLEN.txt, and the file checker's source with the note on building it
(vintaro-check/), as it links FFmpeg's libraries statically and the LGPL
lets a user link it again with an FFmpeg of their own. Refuses an
executable that needs a DLL beside it (the runtime of the compiler,
wxWidgets, libpng, zlib, FFmpeg's libraries or LAME): each must start from
the bare folder."""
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
FOREIGN_DLL = re.compile(r"^(lib.*|.*wx.*|zlib.*|.*png.*|.*pthread.*|.*stdc\+\+.*|.*gcc.*|"
                         r"av(codec|format|util|filter|device)-.*|sw(resample|scale)-.*|.*mp3lame.*)\.dll$", re.I)


def imported_dlls(objdump, exe):
    out = subprocess.run([objdump, "-p", exe], check=True, capture_output=True, text=True).stdout
    return re.findall(r"DLL Name: (\S+)", out)


def readme_bytes(source):
    with open(source, encoding="utf-8") as f:
        text = f.read()
    return b"\xef\xbb\xbf" + text.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8")


def static_stripped(exe, a, tmp):
    """A copy of exe without debugging information, or the end of the run
    when it needs a DLL that Windows does not have."""
    foreign = [d for d in imported_dlls(a.objdump, exe) if FOREIGN_DLL.match(d)]
    if foreign:
        sys.exit(f"{exe} needs DLLs that are not part of Windows: {', '.join(foreign)}")
    stripped = os.path.join(tmp, os.path.basename(exe))
    shutil.copyfile(exe, stripped)
    subprocess.run([a.strip, "--strip-debug", stripped], check=True)
    return stripped


def add_dir(z, name):
    info = zipfile.ZipInfo(name.rstrip("/") + "/", date_time=(2024, 1, 1, 0, 0, 0))
    info.external_attr = (0o40755 << 16) | 0x10  # Unix mode and the MS-DOS directory flag
    z.writestr(info, b"")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--out", required=True)
    p.add_argument("--program", required=True)
    p.add_argument("--checker", required=True)
    # The checker's source files, each put into vintaro-check/ by its name.
    p.add_argument("--checker-source", required=True, action="append")
    p.add_argument("--checker-note", required=True)
    # QUELLEN.txt: which sources FFmpeg and LAME were built from, and how.
    p.add_argument("--sources-note", required=True)
    p.add_argument("--sound", required=True)
    p.add_argument("--catalog", required=True)
    p.add_argument("--readme", required=True)
    p.add_argument("--objdump", required=True)
    p.add_argument("--strip", required=True)
    # FFmpeg as scripts/build_windows.sh leaves it: bin/, licences/, sources/.
    p.add_argument("--ffmpeg-dir", required=True)
    p.add_argument("--sources-out", required=True)
    a = p.parse_args()

    tmp = tempfile.mkdtemp()
    program = static_stripped(a.program, a, tmp)
    checker = static_stripped(a.checker, a, tmp)
    ffmpeg = [static_stripped(os.path.join(a.ffmpeg_dir, "bin", exe), a, tmp) for exe in ("ffmpeg.exe", "ffprobe.exe")]
    licences = os.path.join(a.ffmpeg_dir, "licences")
    # A QUELLEN.txt that an older build left among the licences is not ours.
    licence_texts = sorted(n for n in os.listdir(licences) if n.endswith(".txt") and n != "QUELLEN.txt")

    partial = a.out + ".part"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as z:
        for d in ("", "downloads", "ffmpeg_bin", "ffmpeg_bin/lizenzen", "programm", "programm/de"):
            add_dir(z, f"{TOP}/{d}")
        z.writestr(f"{TOP}/LIESMICH.txt", readme_bytes(a.readme))
        z.write(program, f"{TOP}/programm/vintaro-downloader.exe")
        z.write(checker, f"{TOP}/programm/vintaro-check.exe")
        z.write(a.sound, f"{TOP}/programm/fertig.wav")
        z.write(a.catalog, f"{TOP}/programm/de/wxstd-3.2.mo")
        for exe in ffmpeg:
            z.write(exe, f"{TOP}/ffmpeg_bin/{os.path.basename(exe)}")
        # yt-dlp is pointed at ffmpeg_bin only while this file is there.
        z.writestr(f"{TOP}/ffmpeg_bin/.ffmpeg_ready", b"")
        # The licences as their authors wrote them; our own note like
        # LIESMICH.txt.
        for name in licence_texts:
            z.write(os.path.join(licences, name), f"{TOP}/ffmpeg_bin/lizenzen/{name}")
        z.writestr(f"{TOP}/ffmpeg_bin/lizenzen/QUELLEN.txt", readme_bytes(a.sources_note))
    os.replace(partial, a.out)

    # The source packages: compressed archives already, stored as they are;
    # the checker's source and note compressed.
    sources = os.path.join(a.ffmpeg_dir, "sources")
    partial = a.sources_out + ".part"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_STORED) as z:
        z.writestr("QUELLEN.txt", readme_bytes(a.sources_note))
        for source in a.checker_source:
            z.write(source, f"vintaro-check/{os.path.basename(source)}", zipfile.ZIP_DEFLATED)
        z.writestr("vintaro-check/BAUEN.txt", readme_bytes(a.checker_note), zipfile.ZIP_DEFLATED)
        for name in sorted(os.listdir(sources)):
            z.write(os.path.join(sources, name), name)
    os.replace(partial, a.sources_out)
    shutil.rmtree(tmp)


if __name__ == "__main__":
    main()
