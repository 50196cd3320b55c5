#include "jobs/private_options.h"

#include <fstream>
#include <system_error>

#include "base/files.h"
#include "base/utf8.h"
#include "engine/ytdlp/ytdlp_args.h"
#include "jobs/links.h"

namespace vt {

namespace fs = std::filesystem;

namespace {

// Written whole, then readable by the user alone (the folder already is
// the user's alone, so nobody else sees the file in between).
bool write_private_file(const fs::path& file, const std::string& text) {
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) return false;
    }
    std::error_code ec;
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
    return !ec;
}

}  // namespace

bool needs_private_options(const std::vector<std::string>& links, const std::string& video_password) {
    if (!video_password.empty()) return true;
    for (const std::string& link : links)
        if (has_user_info(link)) return true;
    return false;
}

std::unique_ptr<PrivateOptions> PrivateOptions::create(const fs::path& parent, const std::vector<std::string>& links,
                                                       const std::string& video_password) {
    std::unique_ptr<PrivateOptions> p(new PrivateOptions);
    std::error_code ec;
    for (int attempt = 0; attempt < 16 && p->folder_.empty(); ++attempt) {
        const fs::path folder = parent / temp_name("vt-zugang-", {}, 8);
        if (fs::create_directory(folder, ec)) p->folder_ = folder;
    }
    if (p->folder_.empty()) return nullptr;
    // The folder is the user's alone before anything is put into it.
    fs::permissions(p->folder_, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec) return nullptr;  // the destructor removes the folder

    std::vector<std::string> args;
    if (!video_password.empty()) args.insert(args.end(), {"--video-password", video_password});
    bool batch = false;
    for (const std::string& link : links) batch = batch || has_user_info(link);
    if (batch) {
        // One link a line, as the engine reads a batch file (UTF-8, "#"
        // only at a line's start is a comment; a link has no blank).
        std::string text;
        for (const std::string& link : links) text += link + "\n";
        const fs::path list = p->folder_ / "links.txt";
        if (!write_private_file(list, text)) return nullptr;
        args.insert(args.end(), {"--batch-file", u8string_of(list)});
    } else {
        p->command_line_links_ = links;
    }
    const fs::path options = p->folder_ / "optionen.conf";
    if (!write_private_file(options, options_file_text(args))) return nullptr;
    p->options_file_ = u8string_of(options);
    return p;
}

PrivateOptions::~PrivateOptions() {
    if (folder_.empty()) return;
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

}  // namespace vt
