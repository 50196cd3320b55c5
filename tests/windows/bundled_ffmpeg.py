#!/usr/bin/env python3
"""The FFmpeg of the Windows zip (ffmpeg_bin/ffmpeg.exe, ffprobe.exe) under
wine, asked what yt-dlp asks of it, with the arguments yt-dlp gives, and the
zip's file checker (programm/vintaro-check.exe) on what it makes.

    bundled_ffmpeg.py media MEDIA_DIR
        makes the inputs with the build machine's ffmpeg (Debian's, which
        has the encoders the Windows build leaves out): H.264, VP9 and AV1
        video, AAC, Opus, Vorbis and MP3 audio, an MPEG-TS stream and an HLS
        playlist with its segments, a few seconds each.
    bundled_ffmpeg.py check FFMPEG_BIN MEDIA_DIR
        runs the bundled programs on them through wine and reads every
        result with ffprobe.exe and, as the program reads a final file,
        with vintaro-check.exe beside ffmpeg_bin.

Exit status 0 when every case holds; each failure is printed."""
import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import threading

SECONDS = 2
failures = []


def fail(case, message):
    failures.append(f"{case}: {message}")
    print(f"FAIL {case}: {message}", flush=True)


def run(argv, timeout=300):
    return subprocess.run(argv, capture_output=True, timeout=timeout, stdin=subprocess.DEVNULL)


# --- Inputs, made by the build machine's ffmpeg ---------------------------

VIDEO = ["-f", "lavfi", "-i", f"testsrc2=size=320x240:rate=25:duration={SECONDS}"]
AUDIO = ["-f", "lavfi", "-i", f"sine=frequency=440:sample_rate=48000:duration={SECONDS}"]
# name -> arguments that make it; what the sites serve as separate video
# and audio formats, and what yt-dlp's HLS download leaves behind.
INPUTS = {
    "video-h264.mp4": VIDEO + ["-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"],
    "video-vp9.webm": VIDEO + ["-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-pix_fmt", "yuv420p"],
    "video-av1.mp4": VIDEO + ["-c:v", "libaom-av1", "-cpu-used", "8", "-usage", "realtime", "-pix_fmt", "yuv420p"],
    "audio-aac.m4a": AUDIO + ["-c:a", "aac", "-b:a", "96k"],
    "audio-opus.webm": AUDIO + ["-c:a", "libopus", "-b:a", "64k"],
    "audio-vorbis.ogg": AUDIO + ["-c:a", "libvorbis"],
    "audio-mp3.mp3": AUDIO + ["-c:a", "libmp3lame", "-b:a", "128k"],
    # What yt-dlp's merge into MP4 leaves: video and sound, the header
    # first ("-movflags +faststart"); the program's checker reads it.
    "video-audio-faststart.mp4": VIDEO + AUDIO + ["-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                                  "-c:a", "aac", "-movflags", "+faststart"],
    # Pictures as sites give them for a video (its thumbnail), one frame.
    "bild.jpg": ["-f", "lavfi", "-i", "testsrc=size=64x48:duration=1", "-frames:v", "1"],
    "bild.webp": ["-f", "lavfi", "-i", "testsrc=size=64x48:duration=1", "-frames:v", "1", "-c:v", "libwebp"],
    # ADTS AAC in MPEG-TS: what a native HLS download writes.
    "stream.ts": VIDEO + AUDIO + ["-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p",
                                  "-c:a", "aac", "-f", "mpegts"],
}


def make_media(media):
    os.makedirs(media, exist_ok=True)
    for name, args in INPUTS.items():
        r = run(["ffmpeg", "-v", "error", "-y", *args, os.path.join(media, name)])
        if r.returncode != 0:
            sys.exit(f"ffmpeg could not make {name}: {r.stderr.decode(errors='replace')}")
    hls = os.path.join(media, "hls")
    shutil.rmtree(hls, ignore_errors=True)
    os.makedirs(hls)
    r = run(["ffmpeg", "-v", "error", "-y", "-i", os.path.join(media, "stream.ts"), "-c", "copy", "-f", "hls",
             "-hls_time", "1", "-hls_list_size", "0", "-hls_segment_filename", os.path.join(hls, "teil%d.ts"),
             os.path.join(hls, "liste.m3u8")])
    if r.returncode != 0:
        sys.exit(f"ffmpeg could not make the HLS playlist: {r.stderr.decode(errors='replace')}")
    # Chapters as yt-dlp writes them for --embed-chapters (FFmpegMetadataPP).
    with open(os.path.join(media, "kapitel.meta"), "w", encoding="utf-8") as f:
        f.write(";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=Anfang\n"
                "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=Brücke\n")


# --- The bundled programs under wine ----------------------------------------

def win(path):
    """A Unix path as wine shows it (drive Z: is the Unix root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Checker:
    """The zip's vintaro-check.exe, one process for every file as in a run:
    "<id> <path>" ended by NUL in, one line of JSON with that id out
    (checker/check_protocol.h)."""

    def __init__(self, exe):
        self.exe = exe
        self.process = subprocess.Popen(["wine", exe], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.greeting = self.process.stdout.readline().decode(errors="replace").strip()
        self.last_id = 0

    def check(self, path):
        self.last_id += 1
        self.process.stdin.write(str(self.last_id).encode() + b" " + win(path).encode() + b"\0")
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        answer = json.loads(line) if line else None
        if answer is not None and answer.get("id") != self.last_id:
            fail("vintaro-check.exe", f"answered {answer} to request {self.last_id}")
        return answer

    def close(self):
        self.process.stdin.close()
        try:
            return self.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.process.kill()
            return None


class Bundled:
    def __init__(self, ffmpeg_bin):
        self.ffmpeg = os.path.join(ffmpeg_bin, "ffmpeg.exe")
        self.ffprobe = os.path.join(ffmpeg_bin, "ffprobe.exe")
        self.checker = Checker(os.path.join(ffmpeg_bin, os.pardir, "programm", "vintaro-check.exe"))

    def ffmpeg_run(self, inputs, out, opts):
        """As yt-dlp's FFmpegPostProcessor.real_run_ffmpeg builds the line;
        an input may be (path, options before its -i)."""
        argv = ["wine", self.ffmpeg, "-y", "-loglevel", "repeat+info"]
        for i in inputs:
            i, before = i if isinstance(i, tuple) else (i, [])
            argv += before + ["-i", i if i.startswith("http://") else "file:" + win(i)]
        argv += opts + ["-movflags", "+faststart", "file:" + win(out)]
        return run(argv)

    def probe(self, path):
        """What each stream is (codec, packets), its chapters and its title."""
        r = run(["wine", self.ffprobe, "-v", "error", "-count_packets", "-show_entries",
                 "format=duration:stream=codec_type,codec_name,nb_read_packets:chapter=start_time:chapter_tags=title"
                 ":format_tags=title", "-of", "json", "file:" + win(path)])
        return r, (json.loads(r.stdout) if r.returncode == 0 and r.stdout.strip() else None)


def linux_packets(path):
    r = run(["ffprobe", "-v", "error", "-count_packets", "-show_entries", "stream=codec_name,nb_read_packets",
             "-of", "json", path])
    return [(s["codec_name"], int(s["nb_read_packets"])) for s in json.loads(r.stdout)["streams"]]


def streams_of(info):
    # Chapters in MP4 come with a text track of their own ("bin_data" to
    # ffprobe), which yt-dlp's "-dn" leaves out of later copies.
    return [(s.get("codec_name"), int(s.get("nb_read_packets", -1))) for s in info.get("streams", [])
            if s.get("codec_name") != "bin_data"]


def expect_read(case, bundled, out, expected_streams=None, codecs=None):
    """The output reads as complete with the program's own check (no error
    while vintaro-check.exe reads every packet), and ffprobe.exe reads it
    without an error, with a duration and the streams expected."""
    if not os.path.isfile(out) or os.path.getsize(out) == 0:
        return fail(case, "no output file")
    answer = bundled.checker.check(out)
    if answer is None or answer.get("complete") is not True or not answer.get("packets"):
        fail(case, f"vintaro-check.exe: {answer}")
    r, info = bundled.probe(out)
    if r.returncode != 0 or r.stderr.strip() or info is None:
        return fail(case, f"ffprobe.exe: status {r.returncode}, {r.stderr.decode(errors='replace').strip()}")
    duration = float(info.get("format", {}).get("duration", 0))
    if abs(duration - SECONDS) > 0.3:
        fail(case, f"duration {duration}, expected about {SECONDS}")
    got = streams_of(info)
    if expected_streams is not None and got != expected_streams:
        fail(case, f"streams {got}, expected {expected_streams}")
    if codecs is not None and [c for c, _ in got] != codecs:
        fail(case, f"codecs {[c for c, _ in got]}, expected {codecs}")
    return info


def check(ffmpeg_bin, media):
    bundled = Bundled(ffmpeg_bin)
    out_dir = os.path.join(media, "ergebnis mit Ümlaut")
    shutil.rmtree(out_dir, ignore_errors=True)
    os.makedirs(out_dir)
    m = functools.partial(os.path.join, media)

    # What yt-dlp reads before it uses FFmpeg: the version line and, from
    # "-bsfs", whether "setts" is there (its timestamp fix-up).
    r = run(["wine", bundled.ffmpeg, "-bsfs"])
    lines = r.stdout.decode(errors="replace").splitlines()
    if r.returncode != 0 or "setts" not in lines or "aac_adtstoasc" not in lines:
        fail("ffmpeg -bsfs", f"status {r.returncode}; lines {lines}")
    for exe in (bundled.ffmpeg, bundled.ffprobe):
        r = run(["wine", exe, "-version"])
        if r.returncode != 0 and not r.stdout:
            # Seen once right after the package test: status 1 and not a
            # byte from the program, which wine then had not started. The
            # version line is the program's; asked again, it gives it.
            print(f"{exe} -version: status {r.returncode} without output "
                  f"({r.stderr.decode(errors='replace').strip()[-300:]!r}); asked again", flush=True)
            r = run(["wine", exe, "-version"])
        first = r.stdout.decode(errors="replace").splitlines()[:1]
        if r.returncode != 0 or not first or not first[0].startswith(os.path.basename(exe)[:-4] + " version 5.1"):
            fail(f"{exe} -version", f"status {r.returncode}: {first}; {r.stderr.decode(errors='replace').strip()[-300:]}")
    # The checker was built from the same FFmpeg.
    if not bundled.checker.greeting.startswith("vintaro-check 2 FFmpeg 5.1"):
        fail("vintaro-check.exe", f"greets with {bundled.checker.greeting!r}")

    # Merging separate video and audio into MP4, as --merge-output-format mp4
    # does (FFmpegMergerPP): every packet of both inputs copied.
    merges = [
        ("H.264 + AAC", "video-h264.mp4", "audio-aac.m4a"),
        ("VP9 + Opus", "video-vp9.webm", "audio-opus.webm"),
        ("AV1 + Opus", "video-av1.mp4", "audio-opus.webm"),
        ("H.264 + MP3", "video-h264.mp4", "audio-mp3.mp3"),
    ]
    for case, video, audio in merges:
        out = os.path.join(out_dir, f"zusammen {case}.mp4")
        r = bundled.ffmpeg_run([m(video), m(audio)], out,
                               ["-c", "copy", "-map", "0:v:0", "-map", "1:a:0", "-dn", "-ignore_unknown"])
        if r.returncode != 0:
            fail(case, r.stderr.decode(errors="replace").strip().splitlines()[-1:])
            continue
        expect_read(case, bundled, out, linux_packets(m(video)) + linux_packets(m(audio)))

    # MP3 extraction (FFmpegExtractAudioPP with --audio-format mp3
    # --audio-quality 192): decoded, then encoded by LAME.
    extractions = [
        ("AAC to MP3", "audio-aac.m4a"),
        ("Opus to MP3", "audio-opus.webm"),
        ("Vorbis to MP3", "audio-vorbis.ogg"),
        ("MP3 decoded and encoded again", "audio-mp3.mp3"),
        ("video file to MP3", "stream.ts"),
    ]
    for case, source in extractions:
        out = os.path.join(out_dir, f"{case}.mp3")
        r = bundled.ffmpeg_run([m(source)], out, ["-vn", "-acodec", "libmp3lame", "-b:a", "192.0k"])
        if r.returncode != 0:
            fail(case, r.stderr.decode(errors="replace").strip().splitlines()[-1:])
            continue
        if "libmp3lame" not in r.stderr.decode(errors="replace"):
            fail(case, "not encoded by libmp3lame")
        expect_read(case, bundled, out, codecs=["mp3"])

    # The HLS fix-up (FFmpegFixupM3u8PP): an MPEG-TS download becomes MP4,
    # ADTS AAC turned into MP4's form on the way.
    out = os.path.join(out_dir, "hls fixup.mp4")
    r = bundled.ffmpeg_run([m("stream.ts")], out, ["-map", "0", "-dn", "-ignore_unknown", "-c", "copy",
                                                   "-f", "mp4", "-bsf:a", "aac_adtstoasc"])
    if r.returncode != 0:
        fail("MPEG-TS fix-up", r.stderr.decode(errors="replace").strip().splitlines()[-1:])
    else:
        expect_read("MPEG-TS fix-up", bundled, out, linux_packets(m("stream.ts")))

    # FFmpeg as the downloader of an HLS playlist (yt-dlp's FFmpegFD, used
    # for live streams and playlists its own downloader cannot take), over
    # HTTP from a loopback server.
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=media))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        out = os.path.join(out_dir, "hls geladen.mp4")
        url = f"http://127.0.0.1:{server.server_address[1]}/hls/liste.m3u8"
        r = bundled.ffmpeg_run([url], out, ["-c", "copy", "-f", "mp4", "-bsf:a", "aac_adtstoasc"])
        if r.returncode != 0:
            fail("HLS over HTTP", r.stderr.decode(errors="replace").strip().splitlines()[-3:])
        else:
            expect_read("HLS over HTTP", bundled, out, linux_packets(m("stream.ts")))
    finally:
        server.shutdown()

    # Metadata and chapters (FFmpegMetadataPP): the ffmetadata file of
    # chapters as the second input, a title with an umlaut.
    merged = os.path.join(out_dir, "zusammen H.264 + AAC.mp4")
    out = os.path.join(out_dir, "mit Kapiteln.mp4")
    r = bundled.ffmpeg_run([merged, m("kapitel.meta")], out,
                           ["-map", "0", "-dn", "-ignore_unknown", "-c", "copy", "-map_metadata", "1",
                            "-metadata", "title=Über Brücken"])
    if r.returncode != 0:
        fail("chapters", r.stderr.decode(errors="replace").strip().splitlines()[-1:])
    else:
        info = expect_read("chapters", bundled, out, linux_packets(merged))
        if info:
            chapters = [c.get("tags", {}).get("title") for c in info.get("chapters", [])]
            title = info.get("format", {}).get("tags", {}).get("title")
            if chapters != ["Anfang", "Brücke"] or title != "Über Brücken":
                fail("chapters", f"chapters {chapters}, title {title!r}")

    # The site's picture as cover (EmbedThumbnailPP, the same in 2023.03.04,
    # 2025.04.30 and 2026.08.19): a picture neither JPEG nor PNG is first
    # converted to PNG (FFmpegThumbnailsConvertorPP.convert_thumbnail), then
    # copied into the MP4 as an attached picture (its ffmpeg way) and into
    # the MP3 as its ID3 cover; a JPEG goes in as it is. The file still reads
    # as complete, and its cover is there.
    png = os.path.join(out_dir, "bild aus webp.png")
    r = bundled.ffmpeg_run([(m("bild.webp"), ["-f", "image2", "-pattern_type", "none"])], png, ["-update", "1"])
    picture = run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_name,width,height", "-of", "json", png])
    if r.returncode != 0 or picture.returncode != 0 or \
            json.loads(picture.stdout)["streams"] != [{"codec_name": "png", "width": 64, "height": 48}]:
        fail("WebP to PNG", r.stderr.decode(errors="replace").strip().splitlines()[-1:] + [picture.stdout.decode()])
    to_mp4 = ["-map", "0", "-dn", "-ignore_unknown", "-c", "copy", "-map", "1", "-disposition:2", "attached_pic"]
    to_mp3 = ["-c", "copy", "-map", "0:0", "-map", "1:0", "-write_id3v1", "1", "-id3v2_version", "3",
              "-metadata:s:v", 'title="Album cover"', "-metadata:s:v", "comment=Cover (front)"]
    covers = [
        ("PNG cover in MP4", "mit Bild png.mp4", merged, png, to_mp4, "png"),
        ("JPEG cover in MP4", "mit Bild jpeg.mp4", merged, m("bild.jpg"), to_mp4, "mjpeg"),
        ("PNG cover in MP3", "mit Bild png.mp3", os.path.join(out_dir, "AAC to MP3.mp3"), png, to_mp3, "png"),
        ("JPEG cover in MP3", "mit Bild jpeg.mp3", os.path.join(out_dir, "AAC to MP3.mp3"), m("bild.jpg"), to_mp3,
         "mjpeg"),
    ]
    for case, name, source, cover, opts, codec in covers:
        out = os.path.join(out_dir, name)
        r = bundled.ffmpeg_run([source, cover], out, opts)
        if r.returncode != 0:
            fail(case, r.stderr.decode(errors="replace").strip().splitlines()[-1:])
            continue
        expect_read(case, bundled, out)
        shown = run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_name:stream_disposition=attached_pic",
                     "-of", "json", out])
        pictures = [s["codec_name"] for s in json.loads(shown.stdout or b"{}").get("streams", [])
                    if s.get("disposition", {}).get("attached_pic") == 1]
        if pictures != [codec]:
            fail(case, f"attached pictures {pictures}, expected [{codec!r}]")

    # A file cut short behind its complete header: the program's check must
    # hear about it (FFmpeg's first error, after packets were read), which is
    # how it refuses to call such a file finished; so does ffprobe.exe, on
    # standard error.
    cut = os.path.join(out_dir, "abgeschnitten.mp4")
    with open(merged, "rb") as f:
        data = f.read()
    with open(cut, "wb") as f:
        f.write(data[: len(data) * 2 // 3])
    r, _ = bundled.probe(cut)
    if r.returncode == 0 and not r.stderr.strip():
        fail("cut file", "ffprobe.exe read a file cut short without a word")
    answer = bundled.checker.check(cut)
    if answer is None or answer.get("defect") != "unreadable" or not answer.get("error") or not answer.get("packets"):
        fail("cut file", f"vintaro-check.exe: {answer}")
    if bundled.checker.close() != 0:
        fail("vintaro-check.exe", "did not end with status 0 at the end of its input")

    if failures:
        print(f"{len(failures)} case(s) failed")
        return 1
    print("all cases hold")
    return 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "media":
        make_media(sys.argv[2])
        return 0
    if len(sys.argv) == 4 and sys.argv[1] == "check":
        return check(sys.argv[2], sys.argv[3])
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main())
