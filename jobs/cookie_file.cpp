/*
 * Decides whether a cookie file is in Netscape format and makes a private copy of it for a job.
 * The copy is written first and then judged through cookie_file_problem, which reads its beginning
 * and leaves the verdict on the text to looks_like_netscape_cookies. A refusal after the folder
 * exists removes the folder again, so only a successful result still holds one.
 */
#include "jobs/cookie_file.h"

#include <cstdint>
#include <fstream>
#include <optional>
#include <system_error>

#include "base/files.h"
#include "base/utf8.h"

namespace vt {

namespace fs = std::filesystem;

bool looks_like_netscape_cookies(std::string_view head, bool truncated) {
    if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
    // A cut may split a multi-byte character, which would fail the UTF-8 check below, so only
    // whole lines are kept. Without any line break nothing is left, and the answer is false.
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
        // Six tabs separate seven fields; empty fields count too.
        if (tabs == 6) return true;
    }
    return false;
}

std::optional<CookieRefusal> cookie_file_problem(const BrowserCookies& browser_cookies, const std::string& cookie_file) {
    if (browser_cookies || cookie_file.empty()) return std::nullopt;
    const fs::path path = u8path_of(cookie_file);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    constexpr size_t kHead = 64 * 1024;
    std::string head(kHead, '\0');
    std::ifstream in(path, std::ios::binary);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    // A file of exactly 65536 bytes also fills the buffer; only a further byte shows that it was
    // cut.
    const bool truncated = head.size() == kHead && in.peek() != std::char_traits<char>::eof();
    if (looks_like_netscape_cookies(head, truncated)) return std::nullopt;
    return CookieRefusal{CookieRefusal::Kind::not_netscape};
}

std::variant<CookieCopy, CookieRefusal> copy_cookie_file(const Job& job, const BrowserCookies& browser_cookies,
                                                       const std::string& cookie_file) {
    std::error_code ec;
    fs::path parent = job.private_parent;
    if (parent.empty()) parent = fs::temp_directory_path(ec);
    const fs::path user_file = u8path_of(cookie_file);
    // Nothing to copy is no refusal: the result is an empty CookieCopy, and abandoned folders are
    // still cleared.
    if (browser_cookies || cookie_file.empty() || !fs::is_regular_file(user_file, ec)) {
        if (!parent.empty()) remove_abandoned_work_folders(parent);
        return CookieCopy{};
    }
    constexpr std::uint64_t kMax = std::uint64_t{COOKIE_FILE_MAX_MB} * 1024 * 1024;
    // A size that cannot be determined is not refused here; the read below is given the same
    // limit.
    if (const std::uintmax_t size = fs::file_size(user_file, ec); !ec && size > kMax)
        return CookieRefusal{CookieRefusal::Kind::too_large};
    // Only read: no handle of the program's ever writes the user's file. A
    // link the user chose is followed, as the engine would have followed it.
    const std::optional<std::string> bytes = read_regular_file(user_file, kMax, Links::followed);
    if (!bytes) return CookieRefusal{CookieRefusal::Kind::not_read, cookie_file};
    CookieCopy copy;
    copy.folder = parent.empty() ? nullptr : job.make_work_folder(parent, WorkFolder::Access::user_only);
    const CookieRefusal not_made{CookieRefusal::Kind::copy_not_made, u8string_of(parent)};
    if (!copy.folder) return not_made;
    const fs::path copied = copy.folder->path() / "cookies.txt";
    std::ofstream out(copied, std::ios::binary);
    out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    // Buffered bytes may reach the disk only on closing, so a full disk can show up as late as
    // this; fail() is therefore asked afterwards.
    out.close();
    if (out.fail()) {
        copy.folder->remove(false);
        return not_made;
    }
    copy.file = u8string_of(copied);
    // Checking the copy, not the user's file, means the bytes judged are the ones handed on, even
    // if the original changes meanwhile.
    if (std::optional<CookieRefusal> problem = cookie_file_problem(browser_cookies, copy.file)) {
        copy.folder->remove(false);
        return *problem;
    }
    return copy;
}

}  // namespace vt
