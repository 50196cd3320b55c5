#!/usr/bin/env python3
"""Writes a C++ header with a real, tiny MP4 as a byte array, for the
stand-in engine (tests/windows/fake_engine.cpp) to write as a video's final
file: the program's checker (vintaro-check.exe) reads every final file with
FFmpeg's libraries, as it reads the real engine's.

    tiny_mp4.py FFMPEG OUT_HEADER

Made by the build machine's ffmpeg (Debian's, which has the encoders the
Windows build leaves out): H.264 and AAC, which the Windows FFmpeg decodes,
32x32 pixels, 0.2 seconds."""
import os
import subprocess
import sys
import tempfile


def main():
    ffmpeg, header = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        mp4 = os.path.join(tmp, "klein.mp4")
        subprocess.run([ffmpeg, "-nostdin", "-v", "error", "-y",
                        "-f", "lavfi", "-i", "color=c=black:s=32x32:d=0.2",
                        "-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono", "-t", "0.2",
                        "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                        "-c:a", "aac", "-f", "mp4", mp4], check=True)
        with open(mp4, "rb") as f:
            data = f.read()
    rows = [", ".join(f"0x{b:02x}" for b in data[i:i + 16]) for i in range(0, len(data), 16)]
    text = ("// Made by tests/windows/tiny_mp4.py at build time.\n#pragma once\n\n"
            "namespace vt::test {\n\ninline constexpr unsigned char TINY_MP4[] = {\n    "
            + ",\n    ".join(rows) + ",\n};\n\n}  // namespace vt::test\n")
    os.makedirs(os.path.dirname(header), exist_ok=True)
    partial = header + ".part"
    with open(partial, "w", encoding="ascii") as f:
        f.write(text)
    os.replace(partial, header)


if __name__ == "__main__":
    main()
