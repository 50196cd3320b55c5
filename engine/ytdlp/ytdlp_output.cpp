/*
 * Turns raw yt-dlp text into typed results, reporting malformed JSON in the returned value instead
 * of throwing. The probe path takes the finished output, cuts out its last non-empty line and
 * parses that. The download path judges one line at a time: a progress record is tried first, then
 * the four markers, and a line that matches none of them becomes an error or plain text. A third
 * path picks one message out of a failed run's output. No state is kept between calls, so tying
 * events to a video is left to the caller.
 */
#include "engine/ytdlp/ytdlp_output.h"

#include "base/text.h"
#include "base/utf8.h"
#include "engine/ytdlp/ytdlp_args.h"

namespace vt {

ProbeAnswer parse_probe_output(const std::string& std_out, const KeepMember& keep) {
    ProbeAnswer a;
    // The answer is the last non-empty line; anything a misbehaving extractor
    // printed before it is not part of the JSON.
    size_t end = std_out.size();
    // CR is trimmed along with LF, so Windows line ends work too: for "x\n{}\r\n", end goes from 6
    // down to 4.
    while (end > 0 && (std_out[end - 1] == '\n' || std_out[end - 1] == '\r' || std_out[end - 1] == ' '))
        --end;
    // The search starts at the last kept character: in the same example rfind from 3 finds the LF
    // at 1, and begin becomes 2. The test for zero keeps end - 1 from wrapping round when the
    // output is all blanks.
    size_t begin = std_out.rfind('\n', end == 0 ? 0 : end - 1);
    begin = (begin == std::string::npos) ? 0 : begin + 1;
    if (end <= begin) {
        a.failure = EngineFailure::empty_answer;
        return a;
    }
    nlohmann::json::parser_callback_t filter = nullptr;
    if (keep) {
        // Returning false at a key event makes the parser drop that member together with its
        // value; other events pass without asking. The lambda holds keep by reference, so filter
        // must not outlive this call.
        filter = [&keep](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
            if (event != nlohmann::json::parse_event_t::key) return true;
            return keep(depth, parsed.get<std::string>());
        };
    }
    nlohmann::json j = nlohmann::json::parse(std_out.begin() + static_cast<std::ptrdiff_t>(begin),
                                             std_out.begin() + static_cast<std::ptrdiff_t>(end), filter,
                                             /*allow_exceptions=*/false);
    if (j.is_discarded()) {
        // yt-dlp escapes non-ASCII, but an extractor's raw bytes may still
        // slip through; a title with a broken letter is better than no list.
        std::string repaired = sanitize_utf8(std_out.substr(begin, end - begin));
        // The same filter runs again, so a repaired answer is thinned just like an intact one.
        j = nlohmann::json::parse(repaired, filter, false);
    }
    if (j.is_discarded()) {
        a.failure = EngineFailure::invalid_answer;
        return a;
    }
    // A null answer counts as success with info left unset, so a caller has to test info as well
    // as ok.
    if (j.is_null()) {
        a.ok = true;
        return a;
    }
    if (!j.is_object()) {
        a.failure = EngineFailure::unexpected_answer;
        return a;
    }
    a.ok = true;
    a.info = std::move(j);
    return a;
}

std::optional<nlohmann::json> parse_progress_line(const std::string& line) {
    const std::string marker = PROGRESS_MARKER;
    // compare clips the range to the line's length, so a line shorter than the marker simply
    // differs.
    if (line.compare(0, marker.size(), marker) != 0) return std::nullopt;
    nlohmann::json j = nlohmann::json::parse(line.begin() + static_cast<std::ptrdiff_t>(marker.size()),
                                             line.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    return j;
}

namespace {

// The JSON after `marker` at the start of `line`; discarded when there is
// none.
nlohmann::json after_marker(const std::string& line, const char* marker) {
    const size_t n = std::char_traits<char>::length(marker);
    // A discarded value is not an object, so read_marker turns down a missing marker the same way
    // as JSON that does not parse.
    if (line.compare(0, n, marker) != 0) return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(line.begin() + static_cast<std::ptrdiff_t>(n), line.end(), nullptr, false);
}

}  // namespace

namespace {

// A missing key and a value that is not a string both give an empty string, which is what triggers
// the fallbacks for the link in read_marker.
std::string string_member(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A marker's JSON: the object the markers print (see engine/ytdlp/ytdlp_args.h).
bool read_marker(const nlohmann::json& j, EngineEvent::Kind kind, EngineEvent& e) {
    // This refusal and the one for "filepath" come before anything is written to e, so
    // parse_download_line can offer the same event to the next marker.
    if (!j.is_object()) return false;
    if (kind == EngineEvent::Kind::FinalFile) {
        auto path = j.find("filepath");
        if (path == j.end() || !path->is_string()) return false;
        e.path = path->get<std::string>();
    }
    e.url = string_member(j, "original_url");
    if (e.url.empty() && kind == EngineEvent::Kind::VideoStart) e.url = string_member(j, "webpage_url");
    if (e.url.empty()) e.url = "NA";
    e.video_id = string_member(j, "id");
    if (auto i = j.find("playlist_index"); i != j.end() && i->is_number_integer()) e.playlist_index = i->get<int>();
    e.kind = kind;
    return true;
}

}  // namespace

EngineEvent parse_download_line(const std::string& line) {
    EngineEvent e;
    if (auto report = parse_progress_line(line)) {
        e.kind = EngineEvent::Kind::Progress;
        e.report = std::move(*report);
        return e;
    }
    for (auto [marker, kind] : {std::pair{VIDEO_START_MARKER, EngineEvent::Kind::VideoStart},
                                std::pair{FINAL_FILE_MARKER, EngineEvent::Kind::FinalFile},
                                std::pair{VIDEO_END_MARKER, EngineEvent::Kind::VideoEnd},
                                std::pair{LIST_END_MARKER, EngineEvent::Kind::ListEnd}}) {
        // A marker followed by broken JSON is refused as well and falls through, so the line
        // survives as text.
        if (read_marker(after_marker(line, marker), kind, e)) return e;
    }
    // Colour codes have to go before the test below, since one in front of "ERROR:" would hide it.
    e.text = trim_right(strip_ansi(line));
    e.kind = e.text.compare(0, 6, "ERROR:") == 0 ? EngineEvent::Kind::Error : EngineEvent::Kind::Other;
    return e;
}

std::string failure_message(const std::string& std_err) {
    std::string last_error, last_line;
    size_t pos = 0;
    while (pos < std_err.size()) {
        // Splitting at either character makes CR LF yield an extra empty piece, which the test for
        // an empty line skips.
        size_t nl = std_err.find_first_of("\r\n", pos);
        if (nl == std::string::npos) nl = std_err.size();
        std::string line = trim_right(strip_ansi(std_err.substr(pos, nl - pos)));
        if (!line.empty()) {
            last_line = line;
            if (line.compare(0, 6, "ERROR:") == 0) last_error = line;
        }
        pos = nl + 1;
    }
    // For "ERROR: a\nb" this gives "ERROR: a", although "b" came later.
    return last_error.empty() ? last_line : last_error;
}

}  // namespace vt
