// vintaro-check: reads media files to their end with FFmpeg's libraries, for
// the downloader, which must know that a file is complete before it calls a
// video finished. One process checks every file of a run, so that loading
// FFmpeg's libraries (far more work than reading a short clip) is paid once.
//
// Started without arguments, it prints one line,
//     vintaro-check 1 FFmpeg <version>
// (the program waits for it: CHECKER_GREETING in engine/checker_session.h)
// and then answers requests until its standard input ends. A request is a
// file's path in UTF-8 ended by a NUL byte; the answer is one line of JSON:
//     {"format":{"duration":"2.000000"},
//      "streams":[{"codec_type":"video"},{"codec_type":"audio"}],
//      "packets":123,"errors":["stream 1, offset 0x7d0c: partial file"]}
// "errors" holds what FFmpeg reported at error level while it opened and
// read the file (the first few), and why it could not open or read it; a
// complete file has none. "format" has a "duration" only when the file
// states one.
//
// Every packet is read, none is decoded. Only the file protocol and the
// MP4 and MP3 demuxers are allowed, so that a file is never taken as a
// playlist that names other files or addresses.
extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

constexpr std::size_t kMaxErrors = 8;
constexpr std::size_t kMaxErrorLength = 300;
constexpr std::size_t kMaxRequest = std::size_t(64) << 10;

std::mutex errors_mutex;
std::vector<std::string> errors;

void add_error(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    if (text.empty()) text = "error";
    if (text.size() > kMaxErrorLength) text.resize(kMaxErrorLength);
    std::lock_guard<std::mutex> lock(errors_mutex);
    if (errors.size() < kMaxErrors) errors.push_back(std::move(text));
}

// FFmpeg's messages at error level and above are what `ffprobe -v error`
// would print: each one fails the file. Decoder threads may log too.
void on_log(void* context, int level, const char* format, va_list args) {
    if (level > AV_LOG_ERROR) return;
    char line[1024];
    int prefix = 1;
    av_log_format_line2(context, level, format, args, line, sizeof line, &prefix);
    add_error(line);
}

std::string error_string(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

nlohmann::json check(const std::string& path) {
    {
        std::lock_guard<std::mutex> lock(errors_mutex);
        errors.clear();
    }
    nlohmann::json answer = nlohmann::json::object();
    AVFormatContext* format = avformat_alloc_context();
    if (!format) {
        add_error("out of memory");
    } else {
        format->format_whitelist = av_strdup("mov,mp3");
        format->protocol_whitelist = av_strdup("file");
        // Never a protocol or an option, whatever the name.
        const std::string url = "file:" + path;
        const int opened = avformat_open_input(&format, url.c_str(), nullptr, nullptr);
        if (opened < 0) {
            add_error("open: " + error_string(opened));  // avformat_open_input() freed the context
        } else {
            // As FFprobe does: a look at the streams, decoding their first
            // frames on one thread each.
            std::vector<AVDictionary*> per_stream(format->nb_streams, nullptr);
            for (AVDictionary*& d : per_stream) av_dict_set(&d, "threads", "1", 0);
            const int found = avformat_find_stream_info(format, per_stream.empty() ? nullptr : per_stream.data());
            for (AVDictionary*& d : per_stream) av_dict_free(&d);
            if (found < 0) add_error("streams: " + error_string(found));
            AVPacket* packet = av_packet_alloc();
            long long packets = 0;
            int read = 0;
            while (packet && (read = av_read_frame(format, packet)) >= 0) {
                ++packets;
                av_packet_unref(packet);
            }
            if (!packet) add_error("out of memory");
            else if (read != AVERROR_EOF) add_error("read: " + error_string(read));
            av_packet_free(&packet);
            answer["packets"] = packets;
            nlohmann::json about = nlohmann::json::object();
            if (format->duration != AV_NOPTS_VALUE) {
                char seconds[64];
                std::snprintf(seconds, sizeof seconds, "%.6f", static_cast<double>(format->duration) / AV_TIME_BASE);
                about["duration"] = seconds;
            }
            answer["format"] = about;
            nlohmann::json streams = nlohmann::json::array();
            for (unsigned i = 0; i < format->nb_streams; ++i) {
                const char* type = av_get_media_type_string(format->streams[i]->codecpar->codec_type);
                streams.push_back({{"codec_type", type ? type : "unknown"}});
            }
            answer["streams"] = streams;
            avformat_close_input(&format);
        }
    }
    std::lock_guard<std::mutex> lock(errors_mutex);
    answer["errors"] = errors;
    return answer;
}

void say(const nlohmann::json& answer) {
    // Bytes of another encoding in FFmpeg's messages become U+FFFD.
    const std::string line = answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

int main() {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    av_log_set_callback(on_log);
    std::printf("vintaro-check 1 FFmpeg %s\n", av_version_info());
    std::fflush(stdout);
    std::string request;
    bool too_long = false;
    for (int c; (c = std::getchar()) != EOF;) {
        if (c != '\0') {
            if (request.size() < kMaxRequest) request.push_back(static_cast<char>(c));
            else too_long = true;
            continue;
        }
        if (too_long || request.empty()) {
            say({{"errors", {too_long ? "request too long" : "no file named"}}});
        } else {
            say(check(request));
        }
        request.clear();
        too_long = false;
    }
    return 0;
}
