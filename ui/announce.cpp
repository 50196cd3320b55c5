#include "ui/announce.h"

namespace vt {

Notification StatusAnnouncer::notification_for(Speech speech) const {
    const std::wstring number = std::to_wstring(sequence_ + 1);
    if (speech == Speech::progress)
        return {NotificationKind::Other, NotificationProcessing::All, L"Vintaro-Downloader.Fortschritt." + number};
    return {NotificationKind::Other,
            speech == Speech::important ? NotificationProcessing::ImportantAll : NotificationProcessing::All,
            L"Vintaro-Downloader.Status." + number};
}

void StatusAnnouncer::announce(Speech speech, const std::wstring& text) {
    if (speech == Speech::none || text.empty()) return;
    // JAWS is said not to speak UI Automation notifications of Win32
    // windows; while it runs, its own interface speaks, and a UIA
    // notification only where that failed.
    if (calls_.jaws_running && calls_.jaws_running() && calls_.jaws_say && calls_.jaws_say(text)) return;
    const Notification n = notification_for(speech);
    ++sequence_;
    if (calls_.uia_notify && calls_.uia_notify(text, n)) return;
    if (calls_.live_region_changed) calls_.live_region_changed();
}

}  // namespace vt
