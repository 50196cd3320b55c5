#!/usr/bin/python3
"""Benchmarks of the program against the bare engine, measured side by side
in the same run and printed as median ratios.
usage: run_bench.py BUILD_DIR [SECTION...]
Sections: local (the loopback server answering at once), archive (the
remembered downloads read by an analysis), latency (a server that answers
each request after 80 ms), fragments (how many pieces at once); all of them
when none is named. Needs a display; bench/run_bench.sh provides one."""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SRC = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(SRC, "build"))
BENCH = os.path.join(BUILD, "bench", "vt_bench")
MINIMAL = os.path.join(BUILD, "bench", "vt_minimal_frame")
MEDIA = os.path.join(BUILD, "bench-media")
STATE = os.path.join(BUILD, "bench-server")
FAKE = os.path.join(BUILD, "tests", "vt_fake_engine")
YTDLP = shutil.which("yt-dlp")


def wall(cmd, **kw):
    t = time.monotonic()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, **kw)
    return time.monotonic() - t


def bench(mode, *args, config=None, archive=None):
    """config: a function that writes the settings file into the open file it
    is given; archive: the same for the remembered downloads, called with the
    file and the program's root."""
    root = tempfile.mkdtemp(prefix="vt-bench-")
    try:
        if config:
            with open(os.path.join(root, "VT-Config.ini"), "w", encoding="utf-8") as f:
                config(f)
        if archive:
            with open(os.path.join(root, "VT-Archiv.txt"), "w", encoding="utf-8", newline="\n") as f:
                archive(f, root)
        t = time.monotonic()
        out = subprocess.run([BENCH, mode, *args], capture_output=True, text=True, timeout=300,
                             env=dict(os.environ, VT_BENCH_ROOT=root))
        took = time.monotonic() - t
        if out.returncode != 0 or not out.stdout.strip():
            raise RuntimeError("vt_bench %s failed: %s" % (mode, out.stderr[-2000:]))
        result = json.loads(out.stdout.strip().splitlines()[-1])
        result["wall"] = took
        return result
    finally:
        shutil.rmtree(root, ignore_errors=True)


def median(xs):
    return statistics.median(xs)


rows = []


def report(name, value, baseline, target, unit="", ratio=True):
    if ratio:
        r = value / baseline
        met = r <= target
        rows.append((name, "%.3f%s vs %.3f%s" % (value, unit, baseline, unit), "%.2fx" % r, "<= %.2fx" % target, met))
    else:
        met = value < target
        rows.append((name, "%.1f%s" % (value, unit), "-", "< %g%s" % (target, unit), met))
    print("  %-58s %s" % (name, "met" if met else "MISSED"), flush=True)


SECTIONS = sys.argv[2:] or ["local", "archive", "latency", "fragments"]
LATENCY_MS = 80


def make_long_videos():
    """Three longer videos (20 s of 720p each), where the transfer outweighs
    starting the engine."""
    long_items = []
    for i in range(1, 4):
        name = "long%d.mp4" % i
        if not os.path.exists(os.path.join(MEDIA, name)):
            subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=1280x720:rate=25",
                            "-f", "lavfi", "-i", "sine=frequency=%d" % (300 + 100 * i), "-t", "20",
                            "-c:v", "libx264", "-preset", "ultrafast", "-b:v", "3M", "-c:a", "aac", "-shortest",
                            os.path.join(MEDIA, name)], check=True)
        long_items.append('<item><title>Lang %d</title><link>{BASE}/%s</link></item>' % (i, name))
    with open(os.path.join(MEDIA, "feed3long.rss"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<rss version="2.0"><channel><title>Drei</title>'
                "<link>{BASE}/</link><description>d</description>\n%s\n</channel></rss>\n" % "\n".join(long_items))


def main():
    subprocess.run(["/usr/bin/python3", os.path.join(SRC, "tests", "fixtures", "make_media.py"), MEDIA,
                    "--big-feed"], check=True, stdout=subprocess.DEVNULL)
    # Twenty distinct short videos for the download run.
    items = []
    for i in range(1, 21):
        name = "clip%02d.mp4" % i
        if not os.path.exists(os.path.join(MEDIA, name)):
            shutil.copyfile(os.path.join(MEDIA, "clip.mp4"), os.path.join(MEDIA, name))
        items.append('<item><title>Clip %02d</title><link>{BASE}/%s</link></item>' % (i, name))
    with open(os.path.join(MEDIA, "feed20.rss"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<rss version="2.0"><channel><title>Zwanzig</title>'
                "<link>{BASE}/</link><description>d</description>\n%s\n</channel></rss>\n" % "\n".join(items))
    if "local" in SECTIONS:
        make_long_videos()
    if "local" in SECTIONS or "archive" in SECTIONS:
        subprocess.run(["sh", os.path.join(SRC, "tests", "fixtures", "server.sh"), "start", MEDIA, STATE],
                       check=True, stdout=subprocess.DEVNULL)
        try:
            with open(os.path.join(STATE, "port")) as f:
                base = "http://127.0.0.1:%s" % f.read().strip()
            if "local" in SECTIONS:
                run_all(base)
            if "archive" in SECTIONS:
                run_archive(base)
        finally:
            subprocess.run(["sh", os.path.join(SRC, "tests", "fixtures", "server.sh"), "stop", MEDIA, STATE])
    if "latency" in SECTIONS or "fragments" in SECTIONS:
        with latency_server(LATENCY_MS) as base:
            if "fragments" in SECTIONS:
                run_fragments(base)
            if "latency" in SECTIONS:
                run_latency(base)
    print_rows()


def run_all(base):
    print("Measuring (each figure several times, program and baseline alternating) ...", flush=True)

    ours, theirs = [], []
    for _ in range(7):
        ours.append(bench("start")["wall"])
        theirs.append(wall([YTDLP, "--version"]))
    report("start to window idle vs `yt-dlp --version`", median(ours), median(theirs), 0.8, " s")

    # A settings file with many keys must open no slower than a large one
    # with few keys (each key looked up once, not by a scan of those before).
    def many_keys(f):
        f.write("[settings]\n")
        for i in range(80000):
            f.write("key%05d = value %d\n" % (i, i))

    def long_lines(f):
        f.write("[settings]\n")
        line = "x" * 1000000
        for i in range(100):
            f.write("long%03d = %s\n" % (i, line))

    keys, lines = [], []
    for _ in range(3):
        keys.append(bench("start", config=many_keys)["wall"])
        lines.append(bench("start", config=long_lines)["wall"])
    report("start with 80,000 settings keys vs with 100 MB of long lines", median(keys), median(lines), 1.0, " s")

    big = base + "/feed10000.rss"
    listed, bare, gaps, idle_rss, listed_rss = [], [], [], [], []
    for _ in range(3):
        r = bench("list", big)
        assert r["items"] == 10000, r
        listed.append(r["elapsed"])
        gaps.append(r["max_gap_ms"])
        idle_rss.append(r["rss_idle_kb"])
        listed_rss.append(r["rss_listed_kb"] - r["rss_idle_kb"])
        bare.append(wall([YTDLP, "-J", "--flat-playlist", big]))
    report("Weiter on 10,000 items vs bare `yt-dlp -J --flat-playlist`", median(listed), median(bare), 1.10, " s")
    report("longest UI-thread stretch while 10,000 items are listed", max(gaps), None, 150, " ms", ratio=False)

    def bare(links, one_process):
        """Seconds the bare engine takes for `links`: one process each, or one for all."""
        out = tempfile.mkdtemp(prefix="vt-bench-bare-")
        args = [YTDLP, "--quiet", "--no-warnings", "--format", "bestvideo+bestaudio/best",
                "--merge-output-format", "mp4", "--output", os.path.join(out, "%(title)s.%(ext)s")]
        try:
            t = time.monotonic()
            for group in ([links] if one_process else [[link] for link in links]):
                subprocess.run(args + group, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            return time.monotonic() - t
        finally:
            shutil.rmtree(out, ignore_errors=True)

    run, bare_each, bare_one = [], [], []
    feed20 = base + "/feed20.rss"
    links20 = ["%s/clip%02d.mp4" % (base, i) for i in range(1, 21)]
    # Five rounds: a run and the one bare process differ by a tenth of a
    # second, about what one busy moment of the machine adds to either.
    for _ in range(5):
        run.append(bench("run", feed20)["elapsed"])
        bare_one.append(bare(links20, True))
        if len(bare_each) < 3:
            bare_each.append(bare(links20, False))
    report("run of 20 short videos vs one bare yt-dlp with the 20 links", median(run), median(bare_one), 1.2, " s")
    report("run of 20 short videos vs 20 bare yt-dlp processes", median(run), median(bare_each), 0.5, " s")

    long_run, bare_long = [], []
    feed3 = base + "/feed3long.rss"
    links3 = ["%s/long%d.mp4" % (base, i) for i in range(1, 4)]
    for _ in range(3):
        long_run.append(bench("run", feed3)["elapsed"])
        bare_long.append(bare(links3, False))
    report("run of 3 longer videos vs 3 bare yt-dlp processes", median(long_run), median(bare_long), 1.05, " s")

    # Whatever the engine prints, memory stays within a few hundred MB.
    for mode in ("endless-line", "endless-stderr"):
        r = bench(mode, FAKE)
        report("memory above idle while the engine prints an %s" % mode.replace("-", " "),
               (r["rss_peak_kb"] - r["rss_idle_kb"]) / 1024.0, None, 400, " MB", ratio=False)

    flood = [bench("flood", FAKE)["max_gap_ms"] for _ in range(5)]
    report("longest UI-thread stretch during 50,000 progress lines", max(flood), None, 100, " ms", ratio=False)

    minimal = []
    for _ in range(3):
        out = subprocess.run([MINIMAL], capture_output=True, text=True, timeout=60)
        minimal.append(json.loads(out.stdout.strip().splitlines()[-1])["rss_idle_kb"])
    report("resident memory at idle vs a minimal wxFrame program", median(idle_rss) / 1024.0,
           median(minimal) / 1024.0, 1.2, " MB")
    added = median(listed_rss) / 1024.0
    met = added <= 15
    rows.append(("memory added by 10,000 listed items", "%.1f MB" % added, "-", "<= 15 MB", met))


def run_archive(base):
    """An analysis of 10,000 items with a full archive (100,000 lines, every
    item among them with a file that exists) against one without."""
    def full(f, root):
        kept = os.path.join(root, "geladen.mp4")
        with open(kept, "wb") as v:
            v.write(b"x")
        for i in range(90000):
            f.write("https://example.org/video/%d\t%s\n" % (i, os.path.join(root, "andere", "%d.mp4" % i)))
        for i in range(1, 10001):
            f.write("%s/clip.mp4?n=%d\t%s\n" % (base, i, kept))

    big = base + "/feed10000.rss"
    plain, remembered = [], []
    for _ in range(5):
        plain.append(bench("list", big)["elapsed"])
        r = bench("list", big, archive=full)
        assert r["status"].startswith("10000 Video(s) gefunden, davon 10000"), r
        remembered.append(r["elapsed"])
    report("Weiter on 10,000 items with a 100,000-line archive vs without", median(remembered), median(plain),
           1.05, " s")

    def one_link(f, root):
        # One item remembered 100,000 times, each time in another file that
        # is gone: every line is of the same link.
        for i in range(100000):
            f.write("%s/clip.mp4?n=1\t%s\n" % (base, os.path.join(root, "weg", "%d.mp4" % i)))

    again = []
    for _ in range(5):
        r = bench("list", big, archive=one_link)
        assert r["status"].startswith("10000 Video(s) gefunden und"), r
        again.append(r["elapsed"])
    report("Weiter on 10,000 items, one of them remembered 100,000 times, vs no archive", median(again),
           median(plain), 1.05, " s")


class latency_server:
    """bench/latency_server.py on the bench media, with streamed videos of
    many pieces that ffmpeg makes now (once)."""

    def __init__(self, delay_ms):
        self.delay_ms = delay_ms

    def __enter__(self):
        sys.path.insert(0, os.path.join(SRC, "tests", "fixtures"))
        import make_media
        made = os.path.join(MEDIA, "latency", ".complete")
        if not os.path.exists(made):
            # 64 pieces of picture and sound together; 60 of picture and 60
            # of sound apart.
            make_media.hls_stream(os.path.join(MEDIA, "latency", "hls"), 64)
            make_media.dash_stream(os.path.join(MEDIA, "latency", "dash"), 60)
            with open(made, "w") as f:
                f.write("ok\n")
        os.makedirs(STATE, exist_ok=True)
        port_file = os.path.join(STATE, "latency-port")
        if os.path.exists(port_file):
            os.remove(port_file)
        self.proc = subprocess.Popen(["/usr/bin/python3", os.path.join(SRC, "bench", "latency_server.py"),
                                      "--root", MEDIA, "--delay-ms", str(self.delay_ms), "--port-file", port_file],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(200):
            if os.path.exists(port_file):
                break
            time.sleep(0.05)
        with open(port_file) as f:
            return "http://127.0.0.1:%s" % f.read().strip()

    def __exit__(self, *exc):
        self.proc.terminate()
        self.proc.wait()


def bare_engine(links, *options):
    """Seconds one bare engine process takes for `links`, with the engine's
    default options (and `options`)."""
    out = tempfile.mkdtemp(prefix="vt-bench-bare-")
    try:
        t = time.monotonic()
        subprocess.run([YTDLP, "--quiet", "--no-warnings", *options, "--output",
                        os.path.join(out, "%(title)s.%(ext)s"), *links],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return time.monotonic() - t
    finally:
        shutil.rmtree(out, ignore_errors=True)


def run_latency(base):
    """The program's run against the bare engine with the same link, each
    request answered after LATENCY_MS."""
    print("Against a server %d ms away ..." % LATENCY_MS, flush=True)
    cases = [
        ("HLS video of 64 pieces", [base + "/latency/hls/index.m3u8"], 0.5),
        ("DASH video, picture and sound apart, 60 pieces each", [base + "/latency/dash/manifest.mpd"], 0.6),
    ]
    for name, links, target in cases:
        ours, theirs = [], []
        for _ in range(3):
            ours.append(bench("run", links[0])["elapsed"])
            theirs.append(bare_engine(links))
        report("%s at %d ms vs bare yt-dlp" % (name, LATENCY_MS), median(ours), median(theirs), target, " s")
    ours, theirs = [], []
    links20 = ["%s/clip%02d.mp4" % (base, i) for i in range(1, 21)]
    for _ in range(3):
        ours.append(bench("run", base + "/feed20.rss")["elapsed"])
        theirs.append(bare_engine(links20))
    report("run of 20 short clips at %d ms vs one bare yt-dlp with the 20 links" % LATENCY_MS, median(ours),
           median(theirs), 1.1, " s")


def run_fragments(base):
    """The bare engine with 1, 2, 4, 8 and 16 pieces at once: where more
    stops paying."""
    print("Pieces at once, bare yt-dlp at %d ms (median of 3, seconds):" % LATENCY_MS, flush=True)
    for name, link in (("HLS 64 pieces", base + "/latency/hls/index.m3u8"),
                       ("DASH 2 x 60 pieces", base + "/latency/dash/manifest.mpd")):
        figures = []
        for n in (1, 2, 4, 8, 16):
            figures.append("N=%d: %.2f" % (n, median([bare_engine([link], "--concurrent-fragments", str(n))
                                                       for _ in range(3)])))
        print("  %-20s %s" % (name, "  ".join(figures)), flush=True)


def print_rows():
    print()
    print("%-58s %-26s %-8s %-12s %s" % ("figure", "measured (median)", "ratio", "target", ""))
    for name, value, ratio, target, ok in rows:
        print("%-58s %-26s %-8s %-12s %s" % (name, value, ratio, target, "met" if ok else "MISSED"))


if __name__ == "__main__":
    main()
