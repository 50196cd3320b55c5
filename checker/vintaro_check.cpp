// vintaro-check: reads media files to their end with FFmpeg's libraries, for
// the downloader, which must know that a file is complete before it calls a
// video finished. One process checks every file of a run, so that loading
// FFmpeg's libraries (far more work than reading a short clip) is paid once.
//
// Started without arguments, it greets and then answers requests until its
// standard input ends; the greeting, the requests, the answers and the rule
// that calls a file complete are in check_protocol.h.
//
// Every packet is read, none is decoded: each track's packets are counted
// with the time they cover, and for an MP3 the bytes its frames hold. Only
// the file protocol and the MP4 and MP3 demuxers are allowed, so that a
// file is never taken as a playlist that names other files or addresses.
// The checker bounds its own memory (memory_bound.h).
extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstdio>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "check_protocol.h"
#include "memory_bound.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
// A sanitizer's allocator that cannot map more returns null as the C
// library's does, so that the bound fails the file as it does in the
// program's own build.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace {

constexpr std::size_t kMaxErrorLength = 300;
constexpr std::size_t kMaxRequest = std::size_t(64) << 10;
// No single allocation of FFmpeg's beyond this: a legitimate ten-hour video
// at 60 frames a second indexes 2.2 million samples in about 52 MB.
constexpr std::size_t kMaxOneAllocation = std::size_t(256) << 20;

std::mutex error_mutex;
std::string first_error;

// FFmpeg's messages at error level and above are what `ffprobe -v error`
// would print: each one fails the file, the first one is told. Decoder
// threads may log too.
void note_error(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    if (text.empty()) text = "error";
    if (text.size() > kMaxErrorLength) text.resize(kMaxErrorLength);
    std::lock_guard<std::mutex> lock(error_mutex);
    if (first_error.empty()) first_error = std::move(text);
}

void on_log(void* context, int level, const char* format, va_list args) {
    if (level > AV_LOG_ERROR) return;
    char line[1024];
    int prefix = 1;
    av_log_format_line2(context, level, format, args, line, sizeof line, &prefix);
    note_error(line);
}

std::string error_string(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

double seconds(int64_t ticks, AVRational base) { return static_cast<double>(ticks) * av_q2d(base); }

// The length in bytes that an MPEG audio frame's header gives it, or 0 when
// `data` does not start with such a header (or states a free bit rate).
// FFmpeg's parser hands on whatever lies between two headers as one frame,
// random bytes too; a frame whose length is not its header's is no frame.
// (FFmpeg's own header reader is not part of its public interface.)
int mpeg_audio_frame_length(const uint8_t* data, int size) {
    if (size < 4 || data[0] != 0xFF || (data[1] & 0xE0) != 0xE0) return 0;
    const int version = (data[1] >> 3) & 3;  // 0: MPEG 2.5, 2: MPEG 2, 3: MPEG 1
    const int layer = 4 - ((data[1] >> 1) & 3);
    const int rate_index = data[2] >> 4;
    const int sampling_index = (data[2] >> 2) & 3;
    const int padding = (data[2] >> 1) & 1;
    if (version == 1 || layer == 4 || rate_index == 0 || rate_index == 15 || sampling_index == 3) return 0;
    static const int kbits[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static const int rates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const int sampling = rates[sampling_index] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const int bits = kbits[mpeg1 ? 0 : 1][layer - 1][rate_index] * 1000;
    if (layer == 1) return (12 * bits / sampling + padding) * 4;
    if (layer == 3 && !mpeg1) return 72 * bits / sampling + padding;
    return 144 * bits / sampling + padding;
}

// What one track's packets cover, as they are read.
struct Tally {
    bool counted = false;  // a picture or sound track, not a cover picture
    vt::check::Track track;
    int64_t first = std::numeric_limits<int64_t>::max();
    int64_t end = std::numeric_limits<int64_t>::min();
    int64_t frames_length = 0;
};

void count_packets(AVFormatContext* format, vt::check::Counted& counted) {
    const bool mp3 = std::string(format->iformat->name) == "mp3";
    std::vector<Tally> tallies(format->nb_streams);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* st = format->streams[i];
        Tally& t = tallies[i];
        // A cover picture (attached_pic: in an MP3 its ID3 picture, in an
        // MP4 a picture stream so marked) is no track of the video.
        if (st->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
        // Nor is a track the demuxer keeps to itself (an MP4's chapter
        // titles, read as chapters): none of its packets is ever handed on.
        if (st->discard == AVDISCARD_ALL) continue;
        t.counted = true;
        switch (st->codecpar->codec_type) {
        case AVMEDIA_TYPE_VIDEO: t.track.kind = vt::check::Track::Kind::picture; break;
        case AVMEDIA_TYPE_AUDIO: t.track.kind = vt::check::Track::Kind::sound; break;
        default: t.track.kind = vt::check::Track::Kind::other; break;
        }
        t.track.claimed = st->nb_frames;
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0) t.track.stated = seconds(st->duration, st->time_base);
        else if (format->duration != AV_NOPTS_VALUE) t.track.stated = static_cast<double>(format->duration) / AV_TIME_BASE;
    }
    AVPacket* packet = av_packet_alloc();
    if (!packet) {
        counted.out_of_memory = true;
        return;
    }
    int64_t first_frame = -1;  // MP3: where its first frame starts
    int64_t in_frames = 0;     // ... and the bytes its frames hold
    int read = 0;
    while ((read = av_read_frame(format, packet)) >= 0) {
        if (packet->stream_index >= 0 && static_cast<unsigned>(packet->stream_index) < tallies.size()) {
            Tally& t = tallies[static_cast<unsigned>(packet->stream_index)];
            if (t.counted) {
                ++t.track.packets;
                const int64_t at = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
                if (at != AV_NOPTS_VALUE) {
                    t.first = std::min(t.first, at);
                    t.end = std::max(t.end, at + packet->duration);
                }
                t.frames_length += packet->duration;
                if (mp3 && packet->pos >= 0) {
                    if (first_frame < 0 || packet->pos < first_frame) first_frame = packet->pos;
                    if (mpeg_audio_frame_length(packet->data, packet->size) == packet->size)
                        in_frames += packet->size;
                }
            }
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    if (read != AVERROR_EOF) note_error("read: " + error_string(read));
    for (unsigned i = 0; i < tallies.size(); ++i) {
        Tally& t = tallies[i];
        if (!t.counted) continue;
        const AVRational base = format->streams[i]->time_base;
        if (t.track.kind == vt::check::Track::Kind::sound) t.track.covered = seconds(t.frames_length, base);
        else if (t.end > t.first) t.track.covered = seconds(t.end - t.first, base);
        counted.tracks.push_back(t.track);
    }
    if (mp3 && first_frame >= 0 && counted.file_size > 0)
        counted.bytes_outside_frames = std::max<int64_t>(0, counted.file_size - first_frame - in_frames);
}

vt::check::Answer check(const vt::check::Request& request) {
    {
        std::lock_guard<std::mutex> lock(error_mutex);
        first_error.clear();
    }
    vt::check::Counted counted;
    try {
        AVFormatContext* format = avformat_alloc_context();
        if (!format) {
            counted.out_of_memory = true;
        } else {
            format->format_whitelist = av_strdup("mov,mp3");
            format->protocol_whitelist = av_strdup("file");
            // Never a protocol or an option, whatever the name.
            const std::string url = "file:" + request.path;
            const int opened = avformat_open_input(&format, url.c_str(), nullptr, nullptr);
            if (opened < 0) {
                note_error("open: " + error_string(opened));  // avformat_open_input() freed the context
            } else {
                // As FFprobe does: a look at the streams, decoding their first
                // frames on one thread each.
                std::vector<AVDictionary*> per_stream(format->nb_streams, nullptr);
                for (AVDictionary*& d : per_stream) av_dict_set(&d, "threads", "1", 0);
                const int found =
                    avformat_find_stream_info(format, per_stream.empty() ? nullptr : per_stream.data());
                for (AVDictionary*& d : per_stream) av_dict_free(&d);
                if (found < 0) note_error("streams: " + error_string(found));
                if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
                    counted.duration = static_cast<double>(format->duration) / AV_TIME_BASE;
                counted.file_size = format->pb ? avio_size(format->pb) : 0;
                count_packets(format, counted);
                avformat_close_input(&format);
            }
        }
    } catch (const std::bad_alloc&) {
        counted.out_of_memory = true;
    }
    {
        std::lock_guard<std::mutex> lock(error_mutex);
        counted.first_error = first_error;
    }
    vt::check::Answer answer = vt::check::judge(counted);
    answer.id = request.id;
    return answer;
}

void say(const vt::check::Answer& answer) {
    std::string line;
    try {
        line = vt::check::encode_answer(answer) + "\n";
    } catch (const std::bad_alloc&) {
        line = "{\"id\":" + std::to_string(answer.id) +
               ",\"complete\":false,\"defect\":\"out_of_memory\",\"picture\":false,\"sound\":false,"
               "\"duration\":0,\"error\":\"\",\"packets\":0}\n";
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

int main() {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    vt::check::bound_memory(vt::check::MEMORY_BUDGET);
    av_max_alloc(kMaxOneAllocation);
    av_log_set_callback(on_log);
    const std::string hello = vt::check::greeting(av_version_info()) + "\n";
    std::fwrite(hello.data(), 1, hello.size(), stdout);
    std::fflush(stdout);
    std::string bytes;
    bool too_long = false;
    for (int c; (c = std::getchar()) != EOF;) {
        if (c != '\0') {
            if (bytes.size() < kMaxRequest) bytes.push_back(static_cast<char>(c));
            else too_long = true;
            continue;
        }
        const std::optional<vt::check::Request> request =
            too_long ? std::nullopt : vt::check::decode_request(bytes);
        if (request) {
            say(check(*request));
        } else {
            vt::check::Answer refused;
            refused.first_error = too_long ? "request too long" : "request not understood";
            say(refused);
        }
        bytes.clear();
        too_long = false;
    }
    return 0;
}
