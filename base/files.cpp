/*
 * Builds random temporary names, tells real folders from links, and swaps a file's content through
 * a temporary sibling. The three-argument replace_file() here drives the platform's calls in
 * order: create exclusively, write, flush and close, then rename. Failures and exceptions alike
 * end in false, with removal of the temporary file attempted.
 */
#include "base/files.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>

namespace vt {

namespace fs = std::filesystem;

std::string temp_name(std::string_view prefix, std::string_view suffix, unsigned hex_digits) {
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // The counter keeps seeds apart for calls that read the same clock tick.
    seed ^= counter.fetch_add(1) * 0x9E3779B97F4A7C15ull;
    try {
        std::random_device rd;
        seed ^= (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
    } catch (...) {
        // no random device: the clock and counter must do
    }
    std::mt19937_64 gen(seed);
    static const char hex[] = "0123456789abcdef";
    std::string name(prefix);
    std::uint64_t r = gen();
    for (unsigned i = 0; i < hex_digits; ++i, r >>= 4) {
        // One 64-bit draw yields 16 digits, so the default 12 need one draw and a 17th digit
        // starts a second.
        if (i % 16 == 0 && i > 0) r = gen();
        name += hex[r & 0xF];
    }
    name += suffix;
    return name;
}

bool is_real_folder(const fs::path& p) {
    std::error_code ec;
    // A missing path has another type and gives false.
    return !is_link(p) && fs::symlink_status(p, ec).type() == fs::file_type::directory;
}

bool replace_file(const fs::path& target, std::string_view bytes, const std::function<bool()>& before_replace) {
    fs::path tmp;
    std::FILE* file = nullptr;
    try {
        if (!target.has_filename()) return false;
        std::error_code ec;
        // Only a name collision leads to another attempt.
        for (unsigned attempt = 0; attempt < 16 && !file; ++attempt) {
            fs::path candidate = target;
            candidate += temp_name(".tmp-");  // ASCII only, so the narrow-to-native conversion is safe
            file = create_new_file(candidate, ec);
            if (file) tmp = std::move(candidate);
            else if (ec != std::errc::file_exists) return false;  // e.g. the folder cannot be written
        }
        if (!file) return false;
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        // Cleared first because flush_and_close() closes even on failure; if before_replace then
        // throws, the handler must not close it again.
        std::FILE* closing = file;
        file = nullptr;
        // flush_and_close() stands first so that a short write still closes the file.
        const bool replaced = flush_and_close(closing, ec) && written && (!before_replace || before_replace()) &&
                              replace_file(tmp, target, ec);
        if (!replaced) fs::remove(tmp, ec);
        return replaced;
    } catch (...) {
        if (file) std::fclose(file);
        if (!tmp.empty()) {
            std::error_code ignored;
            fs::remove(tmp, ignored);
        }
        return false;
    }
}

}  // namespace vt
