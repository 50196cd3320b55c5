// The status line's policy (ui/status_line.h) without a window: the UI
// thread's queue, the clock and the toolkit are recorders, so each rule is a
// table of texts and what became of them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "jobs/texts/german.h"
#include "jobs/texts/run_texts.h"
#include "ui/status_line.h"

namespace vt {
namespace {

struct Harness {
    std::vector<std::function<void()>> queue;  // calls waiting for the UI thread
    long long now = 1'000'000;
    std::optional<long long> wake_at;
    std::vector<std::string> lines;                         // what the line showed, in order
    std::vector<std::pair<std::string, Speech>> spoken;     // what went to screen readers
    std::vector<int> gauges;                                // values the gauge was set to
    std::vector<std::string> taken;                         // the watcher's view
    StatusLine line;

    explicit Harness(StatusPacing pacing = {}) : line(outputs(), pacing, watcher()) {}

    StatusOutputs outputs() {
        StatusOutputs o;
        o.to_ui = [this](std::function<void()> call) { queue.push_back(std::move(call)); };
        o.set_line = [this](const UserText& text) { lines.push_back(text.str()); };
        o.announce = [this](const UserText& text, Speech speech) { spoken.emplace_back(text.str(), speech); };
        o.set_gauge = [this](int value) { gauges.push_back(value); };
        o.wake_after = [this](int ms) { wake_at = now + ms; };
        o.now_ms = [this] { return now; };
        o.failures_together = failures_together_text;
        return o;
    }
    struct Taken final : StatusWatcher {
        explicit Taken(std::vector<std::string>& taken) : taken(taken) {}
        void given(const StatusText& t) override { taken.push_back(t.text.str()); }
        void spoken(const UserText&) override {}
        void shown(const UserText&) override {}
        std::vector<std::string>& taken;
    };
    std::shared_ptr<StatusWatcher> watcher() { return std::make_shared<Taken>(taken); }
    // The UI thread's turn: queued calls, then a wake that is due.
    void turn() {
        auto calls = std::move(queue);
        queue.clear();
        for (auto& c : calls) c();
        if (wake_at && *wake_at <= now) {
            wake_at.reset();
            line.wake();
        }
    }
    void later(int ms) {
        now += ms;
        turn();
    }
};

StatusText progress(int pos, double percent, std::optional<int> gauge = std::nullopt) {
    StatusText t{german("Video " + std::to_string(pos) + ": " + std::to_string(static_cast<int>(percent)) + "%"),
                 StatusKind::progress};
    t.position = pos;
    t.stream = video_progress(pos);
    t.percent = percent;
    t.gauge = gauge;
    return t;
}

// The engine's fetch of the given count, at a percentage.
StatusText fetching(int fetch, int percent) {
    StatusText t{german("Modul yt-dlp wird geladen: " + std::to_string(percent) + " %"), StatusKind::progress};
    t.stream = engine_fetch_progress(fetch);
    t.percent = percent;
    t.gauge = percent;
    return t;
}

StatusText of_kind(const char* text, StatusKind kind) { return {german(text), kind}; }

// Each quarter of a video's percentage is spoken once; "fertig" and every
// other text always; a silent text never. The kind decides, never the
// wording.
TEST(StatusLine, WhatIsSpoken) {
    struct Step { StatusText text; Speech speech; };
    const Step steps[] = {
        {of_kind("Lade 1 von 2: T", StatusKind::message), Speech::message},
        {progress(1, 0), Speech::none},
        {progress(1, 24.9), Speech::none},
        {progress(1, 25), Speech::progress},
        {progress(1, 40), Speech::none},
        {progress(1, 99.5), Speech::progress},  // 50 and 75 skipped: once
        {progress(1, 100), Speech::none},
        {progress(1, 30), Speech::none},  // the audio stream starts again
        {of_kind("Video 1 von 2 fertig: T", StatusKind::finished), Speech::progress},
        {of_kind("Video 1 von 2 fertig: T", StatusKind::finished), Speech::progress},
        {progress(2, 60), Speech::progress},  // a new video starts afresh
        {progress(2, 74), Speech::none},
        {progress(2, 75), Speech::progress},
        // The engine's fetch is a stream of its own, whatever its count.
        {fetching(2, 30), Speech::progress},
        {fetching(2, 45), Speech::none},
        {fetching(3, 30), Speech::progress},  // a new fetch starts afresh
        {of_kind("Fehler bei 'T': kaputt", StatusKind::message), Speech::message},  // worded like a failure
        {of_kind("Alles gut", StatusKind::important), Speech::important},
        {of_kind("Nur zu sehen", StatusKind::silent), Speech::none},
        {of_kind("", StatusKind::message), Speech::none},  // nothing to say
    };
    Harness h;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text.text.str());
        h.spoken.clear();
        h.later(1000);  // apart enough that no pacing rule applies
        h.line.show(s.text);
        if (s.speech == Speech::none) {
            EXPECT_TRUE(h.spoken.empty());
        } else {
            ASSERT_EQ(h.spoken.size(), 1u);
            EXPECT_EQ(h.spoken[0], std::make_pair(s.text.text.str(), s.speech));
        }
    }
}

// The line changes at most every line_interval_ms and then shows the newest
// text; each text is still spoken at once. An unspoken percentage within
// silent_interval_ms of the text before it is passed over. Windows shows
// every text at once (its live region reads the line when told).
TEST(StatusLine, PacingOnEachPlatform) {
    struct Event {
        int at_ms;
        std::optional<StatusText> text;  // none: only the event loop turns
    };
    const std::vector<Event> run = {
        {0, of_kind("Lade 1 von 3: A", StatusKind::message)},
        {10, progress(1, 1)},  // too soon after "Lade": passed over
        {20, of_kind("Video 1 von 3 fertig: A", StatusKind::finished)},
        {30, of_kind("Lade 2 von 3: B", StatusKind::message)},
        {100, std::nullopt},
        {150, std::nullopt},
        {400, progress(2, 10)},
        {420, progress(2, 12)},  // passed over
        {700, progress(2, 30)},  // spoken: never passed over
        {710, of_kind("Download abgeschlossen.", StatusKind::important)},
        {1000, std::nullopt},
    };
    struct Case {
        const char* platform;
        StatusPacing pacing;
        std::vector<std::pair<int, std::string>> lines;  // when the line changed, to what
    };
    const Case cases[] = {
        {"GTK",
         {150, 250},
         {{0, "Lade 1 von 3: A"},
          {150, "Lade 2 von 3: B"},
          {400, "Video 2: 10%"},
          {700, "Video 2: 30%"},
          {850, "Download abgeschlossen."}}},
        {"Windows",
         {0, 250},
         {{0, "Lade 1 von 3: A"},
          {20, "Video 1 von 3 fertig: A"},
          {30, "Lade 2 von 3: B"},
          {400, "Video 2: 10%"},
          {700, "Video 2: 30%"},
          {710, "Download abgeschlossen."}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        Harness h(c.pacing);
        const long long start = h.now;
        std::vector<std::pair<int, std::string>> lines;
        auto record = [&] {
            while (lines.size() < h.lines.size())
                lines.emplace_back(static_cast<int>(h.now - start), h.lines[lines.size()]);
        };
        for (const Event& e : run) {
            // The clock moves in steps of 10 ms, the event loop turning each time.
            while (h.now - start < e.at_ms) {
                h.later(10);
                record();
            }
            if (e.text) h.line.show(*e.text);
            record();
            h.turn();
            record();
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(h.taken, (std::vector<std::string>{"Lade 1 von 3: A", "Video 1 von 3 fertig: A", "Lade 2 von 3: B",
                                                      "Video 2: 10%", "Video 2: 30%", "Download abgeschlossen."}));
        std::vector<std::string> spoken;
        for (const auto& s : h.spoken) spoken.push_back(s.first);
        EXPECT_EQ(spoken, (std::vector<std::string>{"Lade 1 von 3: A", "Video 1 von 3 fertig: A", "Lade 2 von 3: B",
                                                     "Video 2: 30%", "Download abgeschlossen."}));
        EXPECT_EQ(h.line.current().str(), "Download abgeschlossen.");
    }
}

// The gauge goes with its text, clamped to 0..100, and is set only when its
// value changes; it moves even where the text is passed over.
TEST(StatusLine, TheGauge) {
    Harness h;
    h.line.show(progress(1, 0, -5));
    h.line.show(progress(1, 0, 0));
    h.line.show(progress(1, 35, 35));
    h.line.show(progress(1, 35, 35));
    h.line.show(progress(1, 40, 40));  // text passed over, gauge set
    h.line.set_gauge(40);
    h.line.show(of_kind("Lade 2 von 2: B", StatusKind::message));  // no gauge of its own
    h.line.show(progress(2, 250, 150));
    h.line.set_gauge(0);
    EXPECT_EQ(h.gauges, (std::vector<int>{0, 35, 40, 100, 0}));
}

// From the download thread: percentages of one video wait as one, so a
// flood of reports costs the UI thread one call; every other text, and a
// video's outcome, keeps its place, and nothing queued later overtakes it.
TEST(StatusLine, ReportsFromAnotherThreadAreCoalescedInOrder) {
    Harness h({0, 0});
    std::thread worker([&] {
        for (int i = 0; i <= 10000; ++i) h.line.post(progress(1, i / 100.0));
        h.line.post(of_kind("Video 1 von 2 fertig: A", StatusKind::finished));
        h.line.post(progress(2, 1));
        h.line.post(progress(2, 2));
        h.line.after_texts([&] { h.lines.push_back("(outcome)"); });
        h.line.post(progress(2, 3));  // after the outcome: a batch of its own
        h.line.post(progress(1, 50));  // another video: kept apart
        h.line.post(progress(1, 60));
    });
    worker.join();
    EXPECT_EQ(h.queue.size(), 5u) << "one call per batch and per other text";
    h.turn();
    EXPECT_EQ(h.lines, (std::vector<std::string>{"Video 1: 100%", "Video 1 von 2 fertig: A", "Video 2: 2%",
                                                 "(outcome)", "Video 2: 3%", "Video 1: 60%"}));
}

StatusText failure(int pos, const std::string& reason = "HTTP-Fehler 404") {
    StatusText t{german("Fehler bei 'V" + std::to_string(pos) + "': " + reason), StatusKind::important};
    t.position = pos;
    t.failure = german(reason);
    return t;
}

// The measure as a table: at each time a text given (or none: only the
// clock moves) and what is told then. One failure text per interval; what
// came meanwhile is told as one; "Lade" texts that a later failure makes
// stale are never told, the others late; "fertig" and the run's end come at
// once, after what waited.
TEST(FailureMeasure, WhatIsToldWhen) {
    FailureMeasure m(500, [](const std::vector<std::pair<int, UserText>>& failures) {
        std::string s = "zusammen:";
        for (const auto& [pos, reason] : failures) s += " " + std::to_string(pos);
        return german(s);
    });
    struct Step {
        long long at;
        std::optional<StatusText> text;
        std::vector<std::string> told;
    };
    const Step steps[] = {
        {0, failure(1), {"Fehler bei 'V1': HTTP-Fehler 404"}},
        {10, of_kind("Lade 2 von 9: V2", StatusKind::message), {}},
        {20, failure(2), {}},
        {30, of_kind("Lade 3 von 9: V3", StatusKind::message), {}},
        {40, failure(3), {}},
        {499, std::nullopt, {}},
        {500, std::nullopt, {"zusammen: 2 3"}},
        {600, of_kind("Lade 4 von 9: V4", StatusKind::message), {}},
        {700, progress(4, 20), {}},
        {800, progress(4, 30), {}},  // a video's newest percentage waits, in its place
        {1000, std::nullopt, {"Lade 4 von 9: V4", "Video 4: 30%"}},
        {1600, failure(5), {"Fehler bei 'V5': HTTP-Fehler 404"}},
        {1605, of_kind("Lade 6 von 9: V6", StatusKind::message), {}},
        {1610, failure(6), {}},
        {1615, of_kind("Lade 7 von 9: V7", StatusKind::message), {}},
        {1620, of_kind("Video 7 von 9 fertig: V7", StatusKind::finished),
         {"Lade 6 von 9: V6", "Fehler bei 'V6': HTTP-Fehler 404", "Lade 7 von 9: V7", "Video 7 von 9 fertig: V7"}},
        {1630, failure(8), {}},
        {1640, of_kind("Download abgeschlossen. 9 Video(s) verarbeitet.", StatusKind::important),
         {"Fehler bei 'V8': HTTP-Fehler 404", "Download abgeschlossen. 9 Video(s) verarbeitet."}},
        {5000, std::nullopt, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at);
        const std::vector<StatusText> told = step.text ? m.take(*step.text, step.at) : m.due(step.at);
        std::vector<std::string> texts;
        for (const StatusText& t : told) texts.push_back(t.text.str());
        EXPECT_EQ(texts, step.told);
    }
    EXPECT_FALSE(m.next_due()) << "nothing waits";
}

// A list of 200 videos that fail at once, each with its "Lade" text: the
// screen reader hears a handful of texts, and the run's end last and whole;
// the line shows the same.
TEST(StatusLine, TwoHundredFailuresAtOnceAreToldInAHandful) {
    for (const StatusPacing pacing : {StatusPacing{}, StatusPacing{0, 250}}) {
        Harness h(pacing);
        const std::string summary = "Download abgeschlossen. 200 Video(s) verarbeitet, davon 200 fehlgeschlagen.";
        for (int pos = 1; pos <= 200; ++pos) {
            h.line.post(of_kind(("Lade " + std::to_string(pos) + " von 200: V").c_str(), StatusKind::message));
            h.line.post(failure(pos));
            if (pos % 20 == 0) h.later(10);  // 100 ms for them all
        }
        h.line.post(important_text(german(summary)));
        for (int i = 0; i < 20; ++i) h.later(100);
        SCOPED_TRACE(::testing::PrintToString(h.spoken));
        EXPECT_LE(h.spoken.size(), 4u);
        ASSERT_FALSE(h.spoken.empty());
        EXPECT_EQ(h.spoken.back().first, summary);
        EXPECT_EQ(h.lines.back(), summary);
        bool together = false;
        for (const auto& [text, speech] : h.spoken)
            together = together || text == "Videos 2 bis 200 fehlgeschlagen: HTTP-Fehler 404" ||
                       text == "Videos 1 bis 200 fehlgeschlagen: HTTP-Fehler 404";
        EXPECT_TRUE(together);
    }
}

}  // namespace
}  // namespace vt
