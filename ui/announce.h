// How a status text reaches a Windows screen reader, as plain logic over
// injected calls: JAWS' own speech while JAWS runs, else a UI Automation
// notification, else a live-region event on the status line. Exactly one of
// them carries a text, so no reader hears it twice.
#pragma once

#include <functional>
#include <string>

#include "ui/status_line.h"

namespace vt {

// UI Automation's NotificationKind and NotificationProcessing, with the
// values of UIAutomationCore.h (mingw-w64 does not declare them).
enum class NotificationKind : int { ItemAdded = 0, ItemRemoved = 1, ActionCompleted = 2, ActionAborted = 3, Other = 4 };
enum class NotificationProcessing : int {
    ImportantAll = 0,
    ImportantMostRecent = 1,
    All = 2,
    MostRecent = 3,
    CurrentThenMostRecent = 4,
};

struct Notification {
    NotificationKind kind;
    NotificationProcessing processing;
    std::wstring activity_id;
};

// The ways out. Each call returns whether it delivered the text; the live
// region cannot tell and always counts as delivered.
struct AnnounceCalls {
    std::function<bool()> jaws_running;
    std::function<bool(const std::wstring& text)> jaws_say;
    std::function<bool(const std::wstring& text, const Notification& notification)> uia_notify;
    std::function<void()> live_region_changed;
};

// Used on the UI thread, with the texts in the order they are shown.
class StatusAnnouncer {
public:
    explicit StatusAnnouncer(AnnounceCalls calls) : calls_(std::move(calls)) {}

    // The text has already been put into the status line.
    void announce(Speech speech, const std::wstring& text);

    // How the next text of this kind would be raised. Each text gets an
    // activity id of its own: NVDA merges queued notifications that share
    // element, kind, processing and activity id, and the texts of a run
    // follow each other within milliseconds ("... fertig", "Lade 2 von 3").
    // The prefix keeps progress apart from the other texts; an important
    // text (a failure, the end of a job) is spoken in full even while other
    // speech waits (Narrator gives these precedence).
    Notification notification_for(Speech speech) const;

private:
    AnnounceCalls calls_;
    unsigned sequence_ = 0;
};

}  // namespace vt
