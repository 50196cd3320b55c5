#include "ui/announce.h"

namespace vt {

bool is_important_status(const std::wstring& text) {
    // Every failure the program reports begins so, and so does the end of a
    // run or an analysis that the user ended.
    for (const wchar_t* head : {L"Fehler", L"Der Zielordner '", L"Download abgeschlossen.", L"Download abgebrochen.",
                                L"Analyse abgebrochen."})
        if (text.starts_with(head)) return true;
    return false;
}

Notification StatusAnnouncer::notification_for(StatusSpeech speech, const std::wstring& text) const {
    const std::wstring number = std::to_wstring(sequence_ + 1);
    if (speech == StatusSpeech::progress)
        return {NotificationKind::Other, NotificationProcessing::All, L"Vintaro-Downloader.Fortschritt." + number};
    return {NotificationKind::Other,
            speech == StatusSpeech::important || is_important_status(text) ? NotificationProcessing::ImportantAll
                                                                           : NotificationProcessing::All,
            L"Vintaro-Downloader.Status." + number};
}

Channel StatusAnnouncer::announce(StatusSpeech speech, const std::wstring& text) {
    if (speech == StatusSpeech::silent || text.empty()) return Channel::none;
    // JAWS is said not to speak UI Automation notifications of Win32
    // windows; while it runs, its own interface speaks, and a UIA
    // notification only where that failed.
    if (calls_.jaws_running && calls_.jaws_running() && calls_.jaws_say && calls_.jaws_say(text))
        return Channel::jaws;
    const Notification n = notification_for(speech, text);
    ++sequence_;
    if (calls_.uia_notify && calls_.uia_notify(text, n)) return Channel::uia;
    if (calls_.live_region_changed) calls_.live_region_changed();
    return Channel::live_region;
}

}  // namespace vt
