// What the file checker (vintaro_check.cpp) and the program that starts it
// (engine/checking/checker_session.cpp) say to each other, in one place both include,
// and the rule by which the checker calls a file complete.
//
// The checker greets with one line naming its protocol version and its
// FFmpeg:
//     vintaro-check 2 FFmpeg 5.1.9
// A request is "<id> <path>" ended by a NUL byte: the path's bytes as they
// are (a path holds any byte but NUL). Each answer is one line of JSON that
// carries the id of its request:
//     {"complete":true,"defect":"none","duration":2.0,"error":"","id":7,
//      "packets":138,"picture":true,"sound":true}
// Any other line on the checker's output is not an answer.
//
// Needs nlohmann/json.hpp and C++17.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vt::check {

// Raised whenever a request or an answer changes its form or meaning.
inline constexpr int PROTOCOL_VERSION = 2;

inline constexpr const char* GREETING_START = "vintaro-check ";

inline std::string greeting(const std::string& ffmpeg_version) {
    return GREETING_START + std::to_string(PROTOCOL_VERSION) + " FFmpeg " + ffmpeg_version;
}

// The protocol version a checker's greeting names ("vintaro-check 1 FFmpeg
// 5.1.9" names 1); nullopt when the line is no checker's greeting.
inline std::optional<int> greeting_version(const std::string& line) {
    const std::string start = GREETING_START;
    if (line.compare(0, start.size(), start) != 0) return std::nullopt;
    std::size_t end = start.size();
    while (end < line.size() && end - start.size() < 6 && line[end] >= '0' && line[end] <= '9') ++end;
    if (end == start.size() || (end < line.size() && line[end] != ' ')) return std::nullopt;
    return std::stoi(line.substr(start.size(), end - start.size()));
}

struct Request {
    std::uint64_t id = 0;
    std::string path;  // UTF-8 on Windows; the system's bytes elsewhere
};

// The bytes of a request, its NUL included.
inline std::string encode_request(const Request& r) { return std::to_string(r.id) + ' ' + r.path + '\0'; }

// A request from the bytes before its NUL; nullopt when they are not one.
inline std::optional<Request> decode_request(const std::string& bytes) {
    const std::size_t space = bytes.find(' ');
    if (space == 0 || space == std::string::npos || space > 19 || space + 1 == bytes.size()) return std::nullopt;
    Request r;
    for (std::size_t i = 0; i < space; ++i) {
        if (bytes[i] < '0' || bytes[i] > '9') return std::nullopt;
        r.id = r.id * 10 + static_cast<std::uint64_t>(bytes[i] - '0');
    }
    r.path = bytes.substr(space + 1);
    return r;
}

// Why a file is not complete, the first that applies in this order.
enum class Defect {
    none,
    unreadable,         // FFmpeg reported an error while it opened or read the file
    out_of_memory,      // reading it needed more memory than the checker allows itself
    impossible_claims,  // a track claims more samples than the file has bytes
    lost_samples,       // a track yields no packet of the samples it claims (its index was lost)
    trailing_junk,      // bytes in an MP3 that are no frame (random bytes after its frames)
    short_of_duration,  // the packets read cover less than the stated duration
};

inline const char* defect_name(Defect d) {
    switch (d) {
    case Defect::none: return "none";
    case Defect::unreadable: return "unreadable";
    case Defect::out_of_memory: return "out_of_memory";
    case Defect::impossible_claims: return "impossible_claims";
    case Defect::lost_samples: return "lost_samples";
    case Defect::trailing_junk: return "trailing_junk";
    case Defect::short_of_duration: return "short_of_duration";
    }
    return "unreadable";
}

inline std::optional<Defect> defect_of(const std::string& name) {
    for (Defect d : {Defect::none, Defect::unreadable, Defect::out_of_memory, Defect::impossible_claims,
                     Defect::lost_samples, Defect::trailing_junk, Defect::short_of_duration})
        if (name == defect_name(d)) return d;
    return std::nullopt;
}

struct Answer {
    std::uint64_t id = 0;
    bool complete = false;
    Defect defect = Defect::unreadable;
    bool has_picture = false;  // a picture track with packets (a cover picture is none)
    bool has_sound = false;    // a sound track with packets
    double duration = 0;       // seconds, as the file states it; 0 when it states none
    std::string first_error;   // FFmpeg's first message at error level, or why the file could not be read
    long long packets = 0;     // of every track
};

// One line, without its line end. Bytes of another encoding in FFmpeg's
// messages become U+FFFD.
inline std::string encode_answer(const Answer& a) {
    const nlohmann::json j = {{"id", a.id},
                              {"complete", a.complete},
                              {"defect", defect_name(a.defect)},
                              {"picture", a.has_picture},
                              {"sound", a.has_sound},
                              {"duration", a.duration},
                              {"error", a.first_error},
                              {"packets", a.packets}};
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The answer a line carries; nullopt when the line is not an answer.
inline std::optional<Answer> decode_answer(const std::string& line) {
    const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    auto field = [&j](const char* key) -> const nlohmann::json* {
        const auto f = j.find(key);
        return f == j.end() ? nullptr : &*f;
    };
    const nlohmann::json* id = field("id");
    const nlohmann::json* complete = field("complete");
    const nlohmann::json* defect = field("defect");
    const nlohmann::json* picture = field("picture");
    const nlohmann::json* sound = field("sound");
    const nlohmann::json* duration = field("duration");
    const nlohmann::json* error = field("error");
    const nlohmann::json* packets = field("packets");
    if (!id || !id->is_number_unsigned() || !complete || !complete->is_boolean() || !defect ||
        !defect->is_string() || !picture || !picture->is_boolean() || !sound || !sound->is_boolean() ||
        !duration || !duration->is_number() || !error || !error->is_string() || !packets ||
        !packets->is_number_integer())
        return std::nullopt;
    const std::optional<Defect> d = defect_of(defect->get<std::string>());
    if (!d) return std::nullopt;
    Answer a;
    a.id = id->get<std::uint64_t>();
    a.complete = complete->get<bool>();
    a.defect = *d;
    a.has_picture = picture->get<bool>();
    a.has_sound = sound->get<bool>();
    a.duration = duration->get<double>();
    a.first_error = error->get<std::string>();
    a.packets = packets->get<long long>();
    return a;
}

// ---- The rule ----------------------------------------------------------------

// What the checker counted in one file, every packet read, none decoded.
struct Track {
    enum class Kind { picture, sound, other };
    Kind kind = Kind::other;  // a cover picture is not counted as a track at all
    long long packets = 0;
    // Seconds the packets read cover: a picture track from its first
    // timestamp to the end of its last frame, a sound track as the sum of
    // its frames' lengths (an MP3's frames, not its header's word).
    double covered = 0;
    double stated = 0;        // seconds the track states (else the file's duration); 0: none
    long long claimed = 0;    // samples its tables claim; 0: none
};

struct Counted {
    std::string first_error;
    bool out_of_memory = false;
    std::vector<Track> tracks;
    double duration = 0;           // seconds the file states; 0: none
    long long file_size = 0;
    // MP3 only: the bytes from its first frame to its end that are in no
    // frame; -1 elsewhere. (The parser finds a frame's header now and then
    // in random bytes, so the end of the last frame alone tells little.)
    long long bytes_outside_frames = -1;
};

// Tolerances of the rule: what a complete file may differ by. Half a
// second and one percent cover the rounding of timestamps and the few
// frames of sound that a picture track ends without; an MP3's information
// frame (which is no packet), an ID3v1 tag (128 bytes) or a short APE tag
// are in no frame.
inline constexpr double COVERAGE_SLACK_SECONDS = 0.5;
inline constexpr double COVERAGE_SLACK_SHARE = 0.01;
inline constexpr long long TRAILING_BYTES_ALLOWED = 8 * 1024;

inline Answer judge(const Counted& c) {
    Answer a;
    a.first_error = c.first_error;
    a.duration = c.duration > 0 ? c.duration : 0;
    for (const Track& t : c.tracks) {
        a.packets += t.packets;
        if (t.packets > 0 && t.kind == Track::Kind::picture) a.has_picture = true;
        if (t.packets > 0 && t.kind == Track::Kind::sound) a.has_sound = true;
    }
    auto any = [&c](auto&& pred) {
        for (const Track& t : c.tracks)
            if (pred(t)) return true;
        return false;
    };
    if (!c.first_error.empty()) a.defect = Defect::unreadable;
    else if (c.out_of_memory) a.defect = Defect::out_of_memory;
    // Each sample takes a byte at least.
    else if (any([&c](const Track& t) { return c.file_size > 0 && t.claimed > c.file_size; }))
        a.defect = Defect::impossible_claims;
    // FFmpeg drops a track's whole index when it cannot hold it (in memory,
    // or in its own limits). Only no packet at all counts: uncompressed
    // sound comes in packets of many samples each.
    else if (any([](const Track& t) { return t.claimed > 0 && t.packets == 0; })) a.defect = Defect::lost_samples;
    else if (c.bytes_outside_frames > TRAILING_BYTES_ALLOWED) a.defect = Defect::trailing_junk;
    else if (any([](const Track& t) {
                 return t.kind != Track::Kind::other && t.packets > 0 && t.stated > 0 &&
                        t.covered < t.stated - COVERAGE_SLACK_SECONDS - t.stated * COVERAGE_SLACK_SHARE;
             }))
        a.defect = Defect::short_of_duration;
    else a.defect = Defect::none;
    a.complete = a.defect == Defect::none && (a.has_picture || a.has_sound);
    return a;
}

}  // namespace vt::check
