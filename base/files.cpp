#include "base/files.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

namespace vt {

namespace fs = std::filesystem;

namespace {

// A fresh file name beside `target` for the temporary file:
// "<name>.tmp-<hex>". Unique enough for several program instances writing
// at once.
fs::path temp_path_beside(const fs::path& target, unsigned attempt) {
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    seed ^= counter.fetch_add(1) * 0x9E3779B97F4A7C15ull;
    seed ^= static_cast<std::uint64_t>(attempt) << 48;
    try {
        std::random_device rd;
        seed ^= (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
    } catch (...) {
        // no random device: the clock and counter must do
    }
    std::mt19937_64 gen(seed);
    static const char hex[] = "0123456789abcdef";
    std::string suffix = ".tmp-";
    std::uint64_t r = gen();
    for (int i = 0; i < 12; ++i, r >>= 4) suffix += hex[r & 0xF];
    fs::path tmp = target;
    tmp += suffix;  // ASCII only, so the narrow-to-native conversion is safe
    return tmp;
}

// Writes bytes to path; true only if everything reached the system.
bool write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) return false;
    out.close();
    return !out.fail();
}

}  // namespace

bool is_real_folder(const fs::path& p) {
    std::error_code ec;
    return !is_link(p) && fs::symlink_status(p, ec).type() == fs::file_type::directory;
}

bool replace_file(const fs::path& target, std::string_view bytes, const std::function<bool()>& before_replace) {
    fs::path tmp;
    try {
        if (!target.has_filename()) return false;
        std::error_code ec;
        for (unsigned attempt = 0; attempt < 16; ++attempt) {
            fs::path candidate = temp_path_beside(target, attempt);
            const bool taken = fs::exists(candidate, ec);  // "not found" is no error
            if (ec) return false;                          // e.g. the folder cannot be searched
            if (!taken) {
                tmp = std::move(candidate);
                break;
            }
        }
        if (tmp.empty()) return false;
        const bool replaced = write_file(tmp, bytes) && (!before_replace || before_replace()) &&
                              (fs::rename(tmp, target, ec), !ec);
        if (!replaced) fs::remove(tmp, ec);
        return replaced;
    } catch (...) {
        if (!tmp.empty()) {
            std::error_code ignored;
            fs::remove(tmp, ignored);
        }
        return false;
    }
}

}  // namespace vt
