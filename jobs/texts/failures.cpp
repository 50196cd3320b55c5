/*
 * Turns what the engine printed into a German failure text. Functions that get the raw text
 * classify it first; line_sentence then joins the cause and the next step, and line_text falls
 * back to the engine's own words, cleaned and shortened, where no cause is known. line_failure
 * adds the hint about an old engine and passes on stays_checked. cause_text and step_text depend
 * on each other: where the cause already contains the step, step_text returns nothing, so the two
 * have to be changed together.
 */
#include "jobs/texts/failures.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "base/utf8.h"
#include "jobs/texts/run_texts.h"
#include "jobs/texts/engine_update_texts.h"
#include "jobs/keys.h"
#include "jobs/texts/german.h"
#include "jobs/texts/links.h"

namespace vt {

namespace {

// `text` without `link`, except where the engine quotes it ("'https://...'
// is not a valid URL"): a quoted link is part of what it says.
std::string without_bare(const std::string& text, const std::string& link) {
    // An empty link would be found at every position without moving `from` on, and the loop would
    // not end.
    if (link.empty()) return text;
    std::string out;
    size_t from = 0;
    for (size_t at = text.find(link); at != std::string::npos; at = text.find(link, from)) {
        const size_t end = at + link.size();
        // Needs the same quote mark on both sides. In "'L' is not valid: L", with L for the link,
        // the first L stays and the second goes. A link at the very start or end of the text has
        // no neighbour there and counts as bare.
        const bool quoted = at > 0 && end < text.size() && (text[at - 1] == '\'' || text[at - 1] == '"') &&
                            text[end] == text[at - 1];
        out += text.substr(from, at - from);
        if (quoted) out += link;
        // Continues behind the link whether it was kept or dropped, so each match moves the search
        // forward.
        from = end;
    }
    return out + text.substr(from);
}

std::string site_name(Site site) {
    switch (site) {
        case Site::x: return "X";
        case Site::facebook: return "Facebook";
        case Site::vimeo: return "Vimeo";
        case Site::unknown: break;
    }
    // Dative, to fit after "bei". Where the name opens a sentence, cause_text uses "Die Seite" for
    // an unknown site instead.
    return "der Seite";
}

// The way through a login wall: the cookies of a browser in which the user
// is logged in (on Windows only Firefox still gives them), or a cookie file.
std::string login_step(Site site, bool windows) {
    const std::string at = site == Site::unknown ? "bei der Seite" : "bei " + site_name(site);
    if (windows)
        return "Bitte in Firefox " + at + " anmelden und mit " + alt_key(Key::Browser) +
               " Firefox wählen, oder mit " + alt_key(Key::CookieFile) + " eine Cookie-Datei wählen.";
    return "Bitte mit " + alt_key(Key::Browser) + " den Browser wählen, in dem Sie " + at +
           " angemeldet sind, oder mit " + alt_key(Key::CookieFile) + " eine Cookie-Datei.";
}

std::string profile_page(Site site) {
    // Every site other than X gets the Facebook wording, so the caller must pass one of these two.
    // Both texts end with the next step, which is why step_text stays empty for a profile page.
    if (site == Site::x)
        return "Profilseiten von X kann das Modul nicht auflisten. Bitte den Link eines einzelnen Beitrags mit "
               "Video einfügen (…/status/…).";
    return "Profilseiten von Facebook kann das Modul nicht auflisten. Bitte den Link eines einzelnen Beitrags mit "
           "Video einfügen (…/videos/… oder …/watch/?v=…).";
}

// Each step in its one wording.
std::string step_text(const EngineLine& l, bool windows) {
    // Returns a full sentence without a space in front, or nothing; the callers put the space in
    // and leave it out when the step is empty.
    switch (l.next.step) {
        case Step::log_in: return login_step(l.site, windows);
        case Step::log_in_again:
            return "Bitte im Browser neu anmelden (" + alt_key(Key::Browser) + ") oder die Cookie-Datei neu "
                   "exportieren (" + alt_key(Key::CookieFile) + ").";
        case Step::choose_firefox_or_file:
            return "Bitte mit " + alt_key(Key::Browser) + " Firefox wählen (dort bei der Seite angemeldet) oder mit " +
                   alt_key(Key::CookieFile) + " eine Cookie-Datei (mit einer Browser-Erweiterung exportiert).";
        case Step::choose_other_browser:
            return "Bitte mit " + alt_key(Key::Browser) +
                   " einen Browser wählen, der installiert ist und mit dem das Login schon einmal erfolgt ist.";
        case Step::choose_other_cookie_file: return {};  // part of cookie_file_not_netscape_text()
        case Step::install_keyring:
            // Debian's engine reads GNOME's keyring through python3-secretstorage
            // and KDE's wallet through kwallet-query (libkf5wallet-bin).
            return "Bitte das Paket python3-secretstorage installieren (unter KDE das Paket libkf5wallet-bin mit "
                   "kwallet-query) oder mit " + alt_key(Key::Browser) + " Firefox oder mit " +
                   alt_key(Key::CookieFile) + " eine Cookie-Datei wählen.";
        case Step::close_browser: return "Bitte den Browser schließen und es erneut versuchen.";
        case Step::enter_password:
            // After a wrong password the sentence asks for "das richtige Passwort", at the first
            // request only for "das Passwort".
            return "Bitte mit " + alt_key(Key::Weiter) + " (Analyse) oder " + alt_key(Key::Download) +
                   " (Download) erneut versuchen und das " +
                   (l.kind == LineKind::vimeo_wrong_password ? "richtige " : "") + "Passwort eingeben.";
        case Step::wait_and_try_again:
            // Someone who already gives cookies is not told to try them.
            if (l.cookies_given) return "Bitte einige Minuten warten und es dann erneut versuchen.";
            return "Bitte einige Minuten warten und es dann erneut versuchen; mit Cookies (" + alt_key(Key::Browser) +
                   " oder " + alt_key(Key::CookieFile) + ") klappt es oft.";
        case Step::try_again_later:
            // The same step has two wordings: when the classified line names the download key, the
            // user is told to start the download again with it.
            if (l.next.key == Key::Download)
                return "Bitte den Download später mit " + alt_key(Key::Download) + " erneut starten.";
            return "Bitte später erneut versuchen.";
        case Step::other_network: return "Bitte ein anderes Netz versuchen, zum Beispiel ohne VPN.";
        case Step::check_connection: return "Bitte die Internetverbindung prüfen.";
        case Step::check_link:
            if (l.kind == LineKind::not_a_link) return {};  // part of not_a_link_text()
            return "Bitte den Link im Browser prüfen.";
        case Step::paste_post_link:
            // The order runs from special to general: a profile page has its step in the cause, an
            // X post without a video needs only another post, and the rest get the list of links
            // the engine can load.
            if (l.kind == LineKind::profile_page) return {};  // part of profile_page()
            if (l.kind == LineKind::x_no_video) return "Bitte den Link eines Beitrags mit Video einfügen.";
            return "Bitte den Link eines einzelnen Videos von Facebook, Twitter/X oder Vimeo einfügen; Listen lädt das "
                   "Modul nur von Vimeo (Kanäle, Alben, Gruppen).";
        case Step::paste_embedding_page: return "Bitte den Link dieser Seite einfügen.";
        case Step::choose_other_quality:
            return "Bitte mit " + alt_key(Key::Quality) + " eine andere Qualität wählen.";
        case Step::make_space_or_other_folder:
            return "Bitte Platz schaffen oder mit " + alt_key(Key::TargetFolder) + " einen anderen Zielordner wählen.";
        case Step::choose_other_folder: return target_folder_step();
        case Step::place_ffmpeg: return FFMPEG_PLACE_STEP;
        // The same engine_update_step() that closes the sentences in engine_texts.cpp, so this
        // advice reads alike wherever it appears.
        case Step::renew_engine: return engine_update_step();
        case Step::try_again: return try_again_step();
        case Step::place_checker: return CHECKER_PLACE_STEP;
        case Step::none: break;
    }
    return {};
}

// The cause, in German, or empty where the engine's own text is shown.
std::string cause_text(const EngineLine& l, const std::string& link) {
    // The form for the start of a sentence, hence the capital in "Die Seite".
    const std::string site = l.site == Site::unknown ? std::string("Die Seite") : site_name(l.site);
    switch (l.kind) {
        case LineKind::chromium_cookies_kept:
            return "Unter Windows geben Chrome, Edge, Brave, Opera und Vivaldi ihre Cookies meist nicht mehr heraus.";
        case LineKind::cookie_db_locked: return "Die Cookie-Datenbank des Browsers ist gesperrt.";
        case LineKind::cookie_db_missing: return "Die Cookies des gewählten Browsers wurden nicht gefunden.";
        // This text contains its step, so Step::choose_other_cookie_file adds nothing.
        case LineKind::cookie_file_invalid: return cookie_file_not_netscape_text();
        case LineKind::keyring_unreadable:
            return "Die Cookies des gewählten Browsers konnten nicht gelesen werden: yt-dlp erreicht den "
                   "Schlüsselbund des Desktops nicht, mit dem der Browser sie verschlüsselt.";
        case LineKind::drm: return "Das Video ist kopiergeschützt (DRM) und kann nicht geladen werden.";
        case LineKind::cookies_rejected:
            return site + " hat die Anmeldung mit den übergebenen Cookies abgelehnt; sie sind abgelaufen.";
        case LineKind::vimeo_location_login:
            return "Vimeo zeigt dieses Video nur einem angemeldeten Konto mit Altersprüfung; dazu bei Vimeo anmelden "
                   "und das Alter bestätigen.";
        case LineKind::x_sensitive:
            return "X zeigt diesen Beitrag (als heikel markiert) nur angemeldeten Nutzern mit Altersangabe.";
        case LineKind::x_protected:
            // Ends in a colon on purpose: the login step follows as the rest of the thought, "wer
            // zugelassen ist: Bitte ...". facebook_unavailable is built the same way. With an
            // empty step both would stop at the colon.
            return "Dieser Beitrag auf X ist geschützt und nur für zugelassene Follower sichtbar. Ohne diesen Zugang "
                   "lässt sich nichts tun; wer zugelassen ist:";
        case LineKind::vimeo_password:
            return "Dieses Video ist durch ein Passwort geschützt und lässt sich nur mit seinem Passwort laden.";
        case LineKind::vimeo_wrong_password: return "Das Passwort für dieses Video ist falsch.";
        case LineKind::vimeo_login_always:
            return "Das Modul yt-dlp lädt Vimeo-Videos nur mit einer Anmeldung bei Vimeo, auch öffentliche Videos.";
        case LineKind::vimeo_tls_block:
            // The step decided by the classification also decides the cause. Only when a renewal
            // is advised may the text say that another edition of yt-dlp gets through; otherwise
            // it says that there is none for this system.
            if (l.next.step == Step::renew_engine)
                return "Vimeo sperrt dieses Modul yt-dlp, weil es sich nicht wie ein Browser ausweisen kann "
                       "(Impersonation); Warten hilft dagegen nicht, die eigenständige Ausgabe von yt-dlp kann es.";
            return "Vimeo sperrt das Modul yt-dlp, weil es sich nicht wie ein Browser ausweisen kann "
                   "(Impersonation); Warten hilft dagegen nicht, und für dieses System gibt es keine Ausgabe von "
                   "yt-dlp, die es kann. Vimeo-Videos lassen sich so nicht laden.";
        case LineKind::vimeo_address_blocked:
            return "Vimeo lehnt diese Verbindung ab (die Adresse ist gesperrt, oft wegen VPN oder Proxy).";
        case LineKind::vimeo_embed_only:
            return "Dieses Vimeo-Video darf nur auf der Seite abgespielt werden, in die es eingebettet ist.";
        case LineKind::rate_limited: return "Die Seite lässt gerade keine weiteren Abrufe zu (HTTP 429, zu viele Anfragen).";
        case LineKind::x_no_video: return "Dieser Beitrag auf X enthält kein Video.";
        case LineKind::x_unavailable:
            // With this reason the text can name the one cause; without it, the three possible
            // ones are listed.
            if (l.bare_reason == "Suspended")
                return "X liefert diesen Beitrag nicht aus: Das Konto, von dem er stammt, ist gesperrt. Ohne Zugriff "
                       "auf den Beitrag lässt sich nichts tun.";
            return "X liefert diesen Beitrag nicht aus: Er wurde gelöscht, das Konto ist gesperrt oder der Beitrag ist "
                   "geschützt. Ohne Zugriff auf den Beitrag lässt sich nichts tun.";
        case LineKind::facebook_unavailable:
            return "Facebook zeigt dieses Video nicht: Der Beitrag wurde gelöscht oder ist nur für wenige Personen "
                   "freigegeben. Wer ihn sehen darf:";
        case LineKind::geo_restricted:
            return (l.site == Site::unknown ? std::string("Die Seite") : site_name(l.site)) +
                   " zeigt dieses Video nur in manchen Ländern, nicht an diesem Standort; von hier aus lässt es sich "
                   "nicht laden.";
        case LineKind::not_found: return "Die Seite oder das Video wurde nicht gefunden (HTTP 404).";
        case LineKind::server_error: return "Der Server meldet einen Fehler (HTTP 5xx).";
        case LineKind::login_wall:
            return (l.site == Site::unknown ? std::string("Die Seite") : site_name(l.site)) +
                   " zeigt dieses Video nur angemeldeten Nutzern.";
        // The site is read from the link, not from l.site, and whatever is not X is treated as
        // Facebook, which keeps to the two sites profile_page knows.
        case LineKind::profile_page: return profile_page(site_of_link(link) == Site::x ? Site::x : Site::facebook);
        case LineKind::facebook_unparsed:
            return "Facebook hat die Seite nicht so geliefert, dass das Modul das Video findet; meist fehlt die "
                   "Anmeldung.";
        case LineKind::not_a_link: return not_a_link_text().str();
        case LineKind::unsupported_link: return "Dieser Link wird nicht unterstützt.";
        case LineKind::format_unavailable: return "Das Video ist in der gewählten Qualität nicht verfügbar.";
        case LineKind::no_connection: return "Keine Verbindung zum Server.";
        case LineKind::transfer_broken: return "Die Übertragung brach ab; die Datei ist unvollständig.";
        case LineKind::disk_full: return "Auf dem Datenträger des Zielordners ist kein Platz mehr.";
        case LineKind::folder_missing: return "Der Zielordner ist nicht mehr vorhanden oder kein Ordner.";
        case LineKind::write_denied: return "Das System verweigert das Schreiben in den Zielordner.";
        case LineKind::ffmpeg_failed: return "FFmpeg fehlt oder ist fehlgeschlagen.";
        // These kinds have no German cause. The empty result makes line_sentence empty too, and
        // line_text then shows the engine's own text.
        case LineKind::link_gone:
        case LineKind::site_not_understood:
        case LineKind::unknown: break;
    }
    return {};
}

// Where the engine's advice to developers begins; everything from there on
// goes. Real endings, e.g.:
//   "...: HTTP Error 404: Not Found (caused by <HTTPError 404: 'Not Found'>); please report this issue on
//    https://github.com/yt-dlp/yt-dlp/issues?q= , filling out the appropriate issue template. Confirm you are
//    on the latest version using  yt-dlp -U"
//   "...: This video is only available for registered users. Use --cookies-from-browser or --cookies for the
//    authentication. See  https://github.com/...  for how to manually pass cookies"
const char* const kAdvice[] = {"please report this issue", "confirm you are on the latest version", "use --list-formats",
                               "use --cookies", "see https://github.com/yt-dlp", "see  https://github.com/yt-dlp"};

// Cuts `text` to about `limit` bytes at a word boundary, never inside a
// grapheme (a letter keeps its combining accent, which a screen reader would
// otherwise read on its own), with "…" when something was cut.
std::string cut(const std::string& text, size_t limit) {
    if (text.size() <= limit) return text;
    size_t end = grapheme_cut(text, limit);
    size_t space = text.rfind(' ', end);
    // A space counts only in the second half: with a limit of 160 it must lie beyond byte 80.
    // Otherwise one very long word, such as an address, would cost nearly the whole text.
    if (space != std::string::npos && space > limit / 2) end = space;
    std::string out = text.substr(0, end);
    // Takes off separators left at the end, so that "Not Found: " becomes "Not Found…" and not
    // "Not Found:…".
    while (!out.empty() && (out.back() == ' ' || out.back() == ',' || out.back() == ';' || out.back() == ':'))
        out.pop_back();
    return out + "…";
}

// Python's reprs in the engine's text are noise to a listener:
//   "...: HTTP Error 404: Not Found (caused by <HTTPError 404: 'Not Found'>)"
//   "...: <urlopen error [Errno 111] Connection refused> (caused by
//    URLError(ConnectionRefusedError(111, 'Connection refused')))"
// "(caused by ...)" goes with its balanced parentheses, "<NameError ...>"
// goes whole, and "<urlopen error X>" keeps X.
std::string without_reprs(std::string text) {
    // The place is found in the lowered copy but used in `text`, so lower() must keep the number
    // of bytes. It is called anew each round because the erase has moved the rest.
    for (size_t at = lower(text).find("(caused by "); at != std::string::npos; at = lower(text).find("(caused by ")) {
        size_t end = at;
        int depth = 0;
        // Counting starts at the bracket of "(caused by" itself. For "(caused by A(B(1)))" the
        // depth climbs to 3 and returns to 0 at the last bracket, where the loop stops; the first
        // ")" would be too early.
        for (; end < text.size(); ++end) {
            if (text[end] == '(') ++depth;
            if (text[end] == ')' && --depth == 0) break;
        }
        // Without a matching bracket, for instance in a text that was cut off, everything to the
        // end goes. Either way the match is removed, so the outer loop ends.
        text.erase(at, end < text.size() ? end - at + 1 : std::string::npos);
    }
    for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at)) {
        const size_t close = text.find('>', at);
        // A "<" that is never closed is left as it stands, with all that follows.
        if (close == std::string::npos) break;
        size_t name_end = at + 1;
        // Dots and underscores belong to the name, so one with its module in front, like
        // "a.b.HTTPError", is recognised by its ending. The cast is needed because isalnum is
        // undefined for negative char values.
        while (name_end < close && (std::isalnum(static_cast<unsigned char>(text[name_end])) || text[name_end] == '_' ||
                                    text[name_end] == '.'))
            ++name_end;
        const std::string name = text.substr(at + 1, name_end - at - 1);
        const std::string inner = text.substr(at + 1, close - at - 1);
        if (inner.rfind("urlopen error ", 0) == 0) {
            // 14 is the length of "urlopen error ", so "<urlopen error timed out>" leaves "timed
            // out". `at` stays put and the kept part is searched again for a "<" of its own.
            text.replace(at, close - at + 1, inner.substr(14));
        } else if (name.size() > 5 && (name.ends_with("Error") || name.ends_with("Exception"))) {
            // Removes "<HTTPError 404: 'Not Found'>" whole. The length test keeps a bare
            // "<Error>", which has no name before the ending.
            text.erase(at, close - at + 1);
        } else {
            // Steps over a "<" that stays; without this the same one would be found for ever.
            ++at;
        }
    }
    return text;
}

std::string with_period(std::string text) {
    // The three bytes are "…" in UTF-8, which back() cannot see as one character. cut() may have
    // put it there, and no full stop should follow it. An empty text stays empty.
    if (!text.empty() && text.back() != '.' && text.back() != '!' && text.back() != '?' &&
        !text.ends_with("\xe2\x80\xa6"))
        text += '.';
    return text;
}

// `text` and the hint that a newer engine often cures this, as a sentence of
// its own (the engine's text may end without a full stop: "HTTP Error 400:
// Bad Request").
std::string with_age_hint(std::string text) {
    // Only a letter or digit at the end gets the full stop: "HTTP Error 400" becomes "HTTP Error
    // 400." before the hint, while a finished sentence gets just the space. An empty text returns
    // the hint alone.
    if (!text.empty() && std::isalnum(static_cast<unsigned char>(text.back()))) text += '.';
    if (!text.empty()) text += ' ';
    return text + engine_age_hint();
}

}  // namespace

std::string failure_sentence(const std::string& raw, const std::string& link, bool windows) {
    // Empty when the kind has no German cause; the caller then needs a text of its own.
    return line_sentence(classify_engine_line(raw, {link, false, windows}), link, windows);
}

std::string line_sentence(const EngineLine& line, const std::string& link, bool windows) {
    const std::string cause = cause_text(line, link);
    // Without a cause the step is dropped as well. line_text asks for it again and puts it after
    // the engine's own words.
    if (cause.empty()) return {};
    const std::string step = step_text(line, windows);
    return step.empty() ? cause : cause + " " + step;
}

std::string clean_engine_text(const std::string& raw, const std::string& link) {
    // The link goes before the other steps, while the quote marks around it are still as the
    // engine wrote them.
    std::string text = sanitize_utf8(without_bare(raw, link));
    // Counts only at the very start; the space behind the prefix is trimmed at the end.
    if (text.rfind("ERROR:", 0) == 0) text.erase(0, 6);
    const std::string low = lower(text);
    size_t advice = std::string::npos;
    // Finds the earliest advice. npos is the largest size_t, so a phrase that is missing never
    // wins the minimum. As above, the position comes from the lowered copy and is used in `text`.
    for (const char* a : kAdvice) advice = std::min(advice, low.find(a));
    if (advice != std::string::npos) text.erase(advice);
    // Runs after the advice is gone. "Not Found (caused by <HTTPError 404: 'Not Found'>); please
    // report this issue" is first cut before "please" and then loses the bracket, which leaves
    // "Not Found ; ".
    text = without_reprs(std::move(text));
    // Control and direction characters go, as in a title: the engine's text
    // may quote one.
    const std::string out = clean_title(text);
    // Separators are trimmed only at the end, where the cuts above leave them: "Not Found ; "
    // becomes "Not Found". A text of nothing but spaces and separators comes back empty.
    const char* trailing = " ;,:";
    size_t b = out.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    size_t e = out.find_last_not_of(trailing);
    return e == std::string::npos || e < b ? std::string() : out.substr(b, e - b + 1);
}

std::string explain_failure(const std::string& raw, const std::string& link, bool windows) {
    return line_text(classify_engine_line(raw, {link, false, windows}), raw, link, windows);
}

// Prefers the German sentence, which already includes its step.
std::string line_text(const EngineLine& line, const std::string& raw, const std::string& link, bool windows) {
    const std::string sentence = line_sentence(line, link, windows);
    if (!sentence.empty()) return sentence;
    std::string cleaned = clean_engine_text(raw, link);
    // Keeps the lead from standing alone when the cleaning left nothing.
    if (cleaned.empty()) cleaned = "(kein Text)";
    // The cut comes before the full stop: a shortened text ends in "…", which with_period
    // recognises and leaves alone.
    std::string text = ENGINE_TEXT_LEAD + with_period(cut(cleaned, 160));
    const std::string step = step_text(line, windows);
    return step.empty() ? text : text + " " + step;
}

FailureText engine_line_failure(const std::string& raw, const std::string& link, bool engine_outdated,
                                bool windows, bool cookies_given) {
    // Unlike explain_failure, this passes on the engine's age and whether cookies were given, so
    // the result can carry the age hint and fit its advice to the cookies.
    return line_failure(classify_engine_line(raw, {link, engine_outdated, windows, cookies_given}), raw, link, windows);
}

FailureText line_failure(const EngineLine& line, const std::string& raw, const std::string& link, bool windows) {
    std::string text = line_text(line, raw, link, windows);
    // The hint is added last, so it follows the step and closes the text. stays_checked is handed
    // on as the classification set it.
    if (line.newer_engine_may_help) text = with_age_hint(std::move(text));
    return {std::move(text), line.stays_checked};
}

std::string logged_error_text(const std::string& raw, const std::string& link, bool windows) {
    const std::string sentence = line_sentence(classify_engine_line(raw, {link, false, windows}), link, windows);
    if (!sentence.empty()) return sentence;
    std::string cleaned = clean_engine_text(raw, link);
    if (cleaned.empty()) cleaned = "(kein Text)";
    // Differs from line_text in its lead and in leaving out the step: the engine carried on after
    // this error, so an unexplained one asks nothing of the user.
    return "Dabei meldete yt-dlp einen Fehler, über den es hinwegging (englisch): " + with_period(cut(cleaned, 160));
}

// Tells at the moment of choice what would otherwise appear only after a failure. Empty means
// there is nothing to warn of: another system, or a browser not in the list. The label has to
// match exactly.
UserText browser_choice_text(const std::string& browser_label, bool windows) {
    if (!windows) return {};
    for (const char* chromium : {"Chrome", "Edge", "Brave", "Opera", "Vivaldi"})
        if (browser_label == chromium) {
            // Builds by hand the line a failed run would have given, with the step that belongs to
            // the kind, so the warning and the later failure share one wording. The empty link
            // does no harm because the cause for this kind does not use it.
            EngineLine kept;
            kept.kind = LineKind::chromium_cookies_kept;
            kept.next = kind_traits(kept.kind).next;
            return german(line_sentence(kept, {}, windows));
        }
    return {};
}

std::string with_engine_age_hint(const std::string& shown, const std::string& raw, bool engine_outdated) {
    // The decision is made on the engine's raw text, since `shown` may be German already and would
    // not be recognised. No link is given to the classification here.
    if (!classify_engine_line(raw, {{}, engine_outdated}).newer_engine_may_help) return shown;
    return with_age_hint(shown);
}

}  // namespace vt
