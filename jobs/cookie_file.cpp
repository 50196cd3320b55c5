#include "jobs/cookie_file.h"

#include <fstream>
#include <system_error>

#include "base/utf8.h"
#include "jobs/texts/run_texts.h"

namespace vt {

namespace fs = std::filesystem;

bool looks_like_netscape_cookies(std::string_view head, bool truncated) {
    if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
    if (truncated) {
        const size_t last_break = head.find_last_of('\n');
        head = head.substr(0, last_break == std::string_view::npos ? 0 : last_break + 1);
    }
    if (head.find('\0') != std::string_view::npos || !is_valid_utf8(head)) return false;
    size_t pos = 0;
    for (int line_no = 0; line_no < 50 && pos < head.size(); ++line_no) {
        size_t end = head.find('\n', pos);
        if (end == std::string_view::npos) end = head.size();
        std::string_view line = head.substr(pos, end - pos);
        if (line.ends_with('\r')) line.remove_suffix(1);
        pos = end + 1;
        if (line.starts_with("# Netscape HTTP Cookie File") || line.starts_with("# HTTP Cookie File")) return true;
        size_t tabs = 0;
        for (char c : line) tabs += c == '\t';
        if (tabs == 6) return true;
    }
    return false;
}

std::string cookie_file_problem(const BrowserCookies& browser_cookies, const std::string& cookie_file) {
    if (browser_cookies || cookie_file.empty()) return {};
    const fs::path path = u8path_of(cookie_file);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return {};
    constexpr size_t kHead = 64 * 1024;
    std::string head(kHead, '\0');
    std::ifstream in(path, std::ios::binary);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    const bool truncated = head.size() == kHead && in.peek() != std::char_traits<char>::eof();
    return looks_like_netscape_cookies(head, truncated) ? std::string() : cookie_file_not_netscape_text();
}

}  // namespace vt
