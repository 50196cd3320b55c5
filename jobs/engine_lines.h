// What an engine line means: one pure reading of the engine's words into a
// typed kind, with everything the later steps ask of it (may trying again
// help, may a newer engine help, which step helps, does the video stay
// checked). This is the one place that matches the engine's words; the
// German for each kind is jobs/texts/failures.h's.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "jobs/keys.h"
#include "jobs/site.h"

namespace vt {

enum class LineKind {
    chromium_cookies_kept,   // Windows: Chromium browsers keep their cookies from other programs
    cookie_db_locked,        // the browser holds its cookie database
    cookie_db_missing,       // the chosen browser has no cookie database here
    cookie_file_invalid,     // the cookie file is no Netscape cookie file
    keyring_unreadable,      // the desktop's keyring could not be read (the engine goes on without)
    drm,                     // the video is under DRM
    cookies_rejected,        // the site refused the cookies given (expired)
    vimeo_location_login,    // Vimeo: an account with age check, by the viewer's location
    x_sensitive,             // X: a post marked sensitive needs an account with age
    x_protected,             // X: a protected post
    vimeo_password,          // Vimeo: the video has a password
    vimeo_wrong_password,    // Vimeo: the password given is not the video's
    vimeo_login_always,      // Vimeo: the engine needs a login for every video
    vimeo_tls_block,         // Vimeo: blocked for the engine's TLS fingerprint
    vimeo_address_blocked,   // Vimeo: the address is blocked (data centre, VPN)
    vimeo_embed_only,        // Vimeo: plays only on the page that embeds it
    rate_limited,            // HTTP 429
    x_no_video,              // X: the post has no video
    x_unavailable,           // X: deleted, suspended or protected post
    facebook_unavailable,    // Facebook's own notice: deleted or shared with few
    geo_restricted,          // shown only in some countries
    not_found,               // HTTP 404
    server_error,            // HTTP 5xx
    login_wall,              // the site shows it only to logged-in users
    profile_page,            // a profile page the engine does not list
    facebook_unparsed,       // Facebook's page was not understood (mostly a missing login)
    not_a_link,              // the engine says the text is no link
    unsupported_link,        // the engine does not know the link
    format_unavailable,      // the chosen quality is not there
    no_connection,           // the network or the name lookup failed
    transfer_broken,         // the transfer broke off
    disk_full,               // no space on the target's disk
    folder_missing,          // the target folder is gone or no folder
    write_denied,            // the system refuses writing
    ffmpeg_failed,           // FFmpeg is missing or failed
    link_gone,               // the site says the link is gone or wrong (no German sentence)
    site_not_understood,     // the engine no longer understands the site (no German sentence)
    unknown,                 // no row fits: the engine's own text is shown
};

// The step that can help, as a value: the renderer words each one once.
enum class Step {
    none,
    log_in,              // give the cookies of a logged-in browser or a cookie file
    log_in_again,        // the cookies given are stale
    choose_firefox_or_file,  // Windows: Chromium's cookies cannot be read
    choose_other_browser,
    choose_other_cookie_file,
    install_keyring,     // give the engine the keyring or choose another way
    close_browser,
    enter_password,      // try again and give the video's password when asked
    wait_and_try_again,  // later, with the download key
    try_again_later,
    other_network,
    check_connection,
    check_link,
    paste_post_link,     // the link of one post with a video
    paste_embedding_page,
    choose_other_quality,
    make_space_or_other_folder,
    choose_other_folder,
    place_ffmpeg,
    renew_engine,
    try_again,           // at once, with the download key: the video stays checked
    place_checker,       // put the file checker back where it belongs
};

struct NextStep {
    Step step = Step::none;
    Key key = Key::Link;  // the key the step names, where it names one
    bool operator==(const NextStep&) const = default;
};

// Whether a newer engine may cure a failure of this kind: never, always, or
// only where the engine itself asks for a bug report ("Confirm you are on
// the latest version").
enum class NewerEngine { no, yes, if_bug_report_asked };

// What a kind is, whatever line it came from.
struct KindTraits {
    bool retry_helps;       // the same try again later may work
    NewerEngine newer_engine;
    NextStep next;          // the step that can help
    bool engine_goes_on;    // the engine logs it and carries on (a complete answer may follow)
};
KindTraits kind_traits(LineKind kind);

// What the line is read with.
struct LineContext {
    std::string link;              // the video's link: its site; taken out of the line first
    bool engine_outdated = false;  // older than the program trusts
    bool windows = kOnWindows;
    bool cookies_given = false;    // the engine got cookies (a browser or a file)
    // Whether the engine Alt+M fetches passes Vimeo's wall (it carries the
    // browser impersonation); unset: as the build for this machine does
    // (fetched_engine_passes_walls()).
    std::optional<bool> renewal_passes_walls = std::nullopt;
};

// One engine line, read.
struct EngineLine {
    LineKind kind = LineKind::unknown;
    Site site = Site::unknown;      // the extractor named in the line, else the link's host
    bool bug_report_asked = false;  // the engine asked for a bug report
    bool retry_helps = false;
    bool newer_engine_may_help = false;  // and the engine is outdated
    NextStep next;
    bool stays_checked = true;      // the video stays checked for another run
    bool cookies_given = false;
    std::string bare_reason;        // x_unavailable: X's own reason ("Suspended"), when the engine gave one
};

// Pure: the first row whose words occur in `line` (letter case ignored)
// decides; no row: unknown.
EngineLine classify_engine_line(const std::string& line, const LineContext& context);

// The site an engine line speaks of: its extractor ("[twitter] 1: ..."),
// else the host of `link`.
Site site_of(const std::string& line, const std::string& link);

// The table, in its order: each row with the real lines it is for and the
// engine version that prints each.
struct RealLine {
    const char* line;
    const char* version;  // the engine release that prints it
};
struct LineRow {
    LineKind kind;
    std::vector<const char*> any;  // one of these words
    const char* also = nullptr;    // and this one too, or nullptr
    enum class When { always, profile_link, x_line } when = When::always;
    std::vector<RealLine> lines;
};
const std::vector<LineRow>& engine_line_rows();

}  // namespace vt
