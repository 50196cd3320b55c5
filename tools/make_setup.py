#!/usr/bin/env python3
"""Writes the Windows setup (Vintaro-Downloader-Setup.exe) from the zip a
Windows user downloads: the same files, licence texts and QUELLEN.txt
included, put where the zip's top folder would be. Unpacks the zip, lists
each of its files for package/setup.nsi (installed one by one, removed one
by one: the uninstaller takes away only what the setup brought) and runs
makensis (Debian's nsis).

usage: make_setup.py --zip ZIP --script setup.nsi --icon ICO --version V
                     --makensis MAKENSIS --out SETUP"""
import argparse
import os
import subprocess
import sys
import tempfile
import zipfile

TOP = "Vintaro-Downloader"
# Folders of the zip that hold the user's files once the program has run:
# created by the setup, never removed with the program.
USER_FOLDERS = {"downloads"}


def nsis_string(text):
    """text inside an NSIS string in double quotes."""
    return text.replace("$", "$$").replace('"', '$\\"')


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--zip", required=True)
    p.add_argument("--script", required=True)
    p.add_argument("--icon", required=True)
    p.add_argument("--version", required=True)
    p.add_argument("--makensis", required=True)
    p.add_argument("--out", required=True)
    a = p.parse_args()

    with tempfile.TemporaryDirectory() as tmp:
        with zipfile.ZipFile(a.zip) as z:
            names = z.namelist()
            if any(not n.startswith(TOP + "/") or ".." in n.split("/") for n in names):
                sys.exit(f"{a.zip}: a name outside {TOP}/")
            z.extractall(tmp)
        tree = os.path.join(tmp, TOP)

        folders, files = [], []
        for name in sorted(names):
            rel = name[len(TOP) + 1:].rstrip("/")
            if not rel:
                continue
            (folders if name.endswith("/") else files).append(rel)
        size = 0
        install = ["!macro VT_INSTALL_FILES"]
        for folder in [""] + folders:
            win = folder.replace("/", "\\")
            install.append(f'  SetOutPath "$INSTDIR{nsis_string(chr(92) + win if win else "")}"')
            for f in files:
                if os.path.dirname(f) == folder:
                    path = os.path.join(tree, f)
                    size += os.path.getsize(path)
                    install.append(f'  File "{nsis_string(path)}"')
        install.append("!macroend")
        remove = ["!macro VT_REMOVE_FILES"]
        for f in files:
            remove.append(f'  Delete "$INSTDIR\\{nsis_string(f.replace("/", chr(92)))}"')
        for folder in sorted(folders, key=lambda f: f.count("/"), reverse=True):
            if folder.split("/")[0] not in USER_FOLDERS:
                remove.append(f'  RMDir "$INSTDIR\\{nsis_string(folder.replace("/", chr(92)))}"')
        remove.append("!macroend")
        include = os.path.join(tmp, "files.nsh")
        with open(include, "w", encoding="utf-8") as f:
            f.write("\n".join(install + remove) + "\n")

        # The uninstaller, about 100 KiB, counts too.
        size_kb = (size + 1023) // 1024 + 100
        partial = a.out + ".part.exe"
        command = [a.makensis, "-V2", "-INPUTCHARSET", "UTF8", f"-DVT_FILES={include}", f"-DVT_SIZE_KB={size_kb}",
                   f"-DVT_VERSION={a.version}", f"-DVT_ICON={os.path.abspath(a.icon)}",
                   f"-DVT_OUT={os.path.abspath(partial)}", a.script]
        subprocess.run(command, check=True)
    os.replace(partial, a.out)


if __name__ == "__main__":
    main()
