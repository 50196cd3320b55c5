// Which way a status text takes to a Windows screen reader (ui/announce.h),
// with the reader calls replaced by recorders. The kind of a text, as its
// maker gave it, decides whether it is important; its wording never does.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ui/announce.h"

namespace vt {
namespace {

using Kind = NotificationKind;
using Processing = NotificationProcessing;

// The machine as the announcer finds it.
struct Readers {
    bool jaws_running = false;
    bool jaws_takes = false;  // SayString succeeds
    bool uia_present = false;  // UiaRaiseNotificationEvent exported
    bool uia_delivers = false; // ... and succeeds with a client listening
};

struct Call {
    std::string what;  // "jaws", "uia", "live"
    std::wstring text;
    Notification notification{};
};

struct Recorder {
    std::wstring shown;  // the status line's text
    std::vector<Call> calls;
    std::map<std::wstring, int> delivered;  // text -> how often a reader got it

    AnnounceCalls wire(const Readers& r) {
        AnnounceCalls c;
        c.jaws_running = [r] { return r.jaws_running; };
        c.jaws_say = [this, r](const std::wstring& text) {
            calls.push_back({"jaws", text, {}});
            if (r.jaws_takes) ++delivered[text];
            return r.jaws_takes;
        };
        if (r.uia_present)
            c.uia_notify = [this, r](const std::wstring& text, const Notification& n) {
                calls.push_back({"uia", text, n});
                if (r.uia_delivers) ++delivered[text];
                return r.uia_delivers;
            };
        // The live region makes a reader read the status line.
        c.live_region_changed = [this] {
            calls.push_back({"live", shown, {}});
            ++delivered[shown];
        };
        return c;
    }
};

const Readers NVDA{false, false, true, true};              // UIA present and heard
const Readers UIA_FAILING{false, false, true, false};      // exported, but the call fails / nobody listens
const Readers WINE{false, false, false, false};            // no reader API at all
const Readers JAWS{true, true, true, true};
const Readers JAWS_REFUSING{true, false, true, true};      // JAWS' window is there, its API fails

TEST(StatusAnnouncer, OneWayOutPerText) {
    const std::wstring progress = L"Video 1 von 3 (Erstes Video): 50.0%";
    const std::wstring lade = L"Lade 1 von 3: Erstes Video";
    const std::wstring error = L"Fehler beim Analysieren: ERROR: [generic] Dieses Video ist nicht verfügbar";
    const std::wstring done = L"Download abgeschlossen. 3 Video(s) verarbeitet.";
    const std::wstring folder = L"Der Zielordner 'X:\\a' konnte nicht angelegt werden: Zugriff verweigert";
    const std::wstring progress_id = L"Vintaro-Downloader.Fortschritt.1";
    const std::wstring status_id = L"Vintaro-Downloader.Status.1";
    struct Case {
        const char* why;
        Readers readers;
        Speech speech;
        std::wstring text;
        std::vector<std::string> calls;  // in order
        Processing processing = Processing::All;
        std::wstring activity_id = L"";
    };
    const std::vector<Case> cases = {
        {"progress as a UIA notification of its own activity", NVDA, Speech::progress, progress, {"uia"}, Processing::All, progress_id},
        {"another text queues behind what is being spoken", NVDA, Speech::message, lade, {"uia"},
         Processing::All, status_id},
        {"the wording decides nothing: a message that reads like a failure", NVDA, Speech::message, error, {"uia"},
         Processing::All, status_id},
        {"an error is important", NVDA, Speech::important, error, {"uia"}, Processing::ImportantAll,
         status_id},
        {"so is the end of a run", NVDA, Speech::important, done, {"uia"}, Processing::ImportantAll,
         status_id},
        {"and a target folder that cannot be made", NVDA, Speech::important, folder, {"uia"},
         Processing::ImportantAll, status_id},
        {"and a run the user ended", NVDA, Speech::important, L"Download abgebrochen. 1 von 3 Video(s) fertig.",
         {"uia"}, Processing::ImportantAll, status_id},
        {"and an analysis the user ended", NVDA, Speech::important, L"Analyse abgebrochen.", {"uia"}, Processing::ImportantAll, status_id},
        {"a failing UIA call falls back to the live region", UIA_FAILING, Speech::important, error,
         {"uia", "live"}, Processing::ImportantAll, status_id},
        {"without UIA (wine, old Windows) only the live region", WINE, Speech::progress, progress, {"live"}},
        {"JAWS speaks through its own API, and UIA stays quiet", JAWS, Speech::important, done, {"jaws"}},
        {"JAWS progress likewise", JAWS, Speech::progress, progress, {"jaws"}},
        {"a JAWS that refuses leaves it to UIA", JAWS_REFUSING, Speech::message, lade, {"jaws", "uia"}, Processing::All, status_id},
        {"a silent progress report goes nowhere", NVDA, Speech::none, progress, {}},
        {"nor with JAWS", JAWS, Speech::none, progress, {}},
        {"nor in the fallback", WINE, Speech::none, progress, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Recorder rec;
        rec.shown = c.text;
        StatusAnnouncer announcer(rec.wire(c.readers));
        announcer.announce(c.speech, c.text);
        std::vector<std::string> made;
        for (const Call& call : rec.calls) {
            made.push_back(call.what);
            EXPECT_EQ(call.text, c.text);
            if (call.what == "uia") {
                EXPECT_EQ(call.notification.kind, Kind::Other);
                EXPECT_EQ(call.notification.processing, c.processing);
                EXPECT_EQ(call.notification.activity_id, c.activity_id);
            }
        }
        EXPECT_EQ(made, c.calls);
        EXPECT_EQ(rec.delivered[c.text], c.speech == Speech::none ? 0 : 1) << "reached a reader once";
    }
}

// The texts of an analysis and a run follow each other within milliseconds;
// none may share an activity id with another (NVDA would merge them), and
// each reaches the reader once, in the order shown.
TEST(StatusAnnouncer, TextsOfARunKeepApartAndInOrder) {
    const std::vector<std::pair<Speech, std::wstring>> run = {
        {Speech::message, L"Analysiere Link, bitte warten..."},
        {Speech::message, L"3 Video(s) gefunden und ausgewaehlt. Auswahl kann mit Leertaste geaendert werden."},
        {Speech::message, L"Lade 1 von 3: A"},
        {Speech::none, L"Video 1 von 3 (A): 0.0%"},
        {Speech::progress, L"Video 1 von 3 (A): 50.0%"},
        {Speech::progress, L"Video 1 von 3 (A): 100.0%"},
        {Speech::progress, L"Video 1 von 3 fertig: A"},
        {Speech::message, L"Lade 2 von 3: B"},
        {Speech::important, L"Fehler bei 'B': ERROR: kaputt"},
        {Speech::important, L"Download abgeschlossen. 3 Video(s) verarbeitet."},
    };
    for (const Readers& readers : {NVDA, WINE}) {
        Recorder rec;
        StatusAnnouncer announcer(rec.wire(readers));
        std::vector<std::wstring> expected;
        for (const auto& [speech, text] : run) {
            rec.shown = text;
            announcer.announce(speech, text);
            if (speech != Speech::none) expected.push_back(text);
        }
        std::vector<std::wstring> heard;
        std::set<std::wstring> ids;
        for (const Call& call : rec.calls) {
            heard.push_back(call.text);
            if (call.what == "uia") {
                EXPECT_TRUE(ids.insert(call.notification.activity_id).second);
            }
        }
        EXPECT_EQ(heard, expected);
        for (const auto& [text, times] : rec.delivered) EXPECT_EQ(times, 1) << std::string(text.begin(), text.end());
    }
}

}  // namespace
}  // namespace vt
