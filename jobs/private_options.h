// What must not be on the engine's command line, which every user of the
// machine can read: a video's password and links that carry a user name and
// password. They go into files in a folder of their own that only the user
// can enter: an options file the engine reads through --config-locations,
// and beside it the links as a batch file (--batch-file) that the options
// name. The folder goes when its owner goes. Nothing of it is logged.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/ytdlp/options.h"

namespace vt {

// Whether an engine call with `links` and `video_password` needs private
// options (a password, or a link with user info).
bool needs_private_options(const std::vector<std::string>& links, const std::string& video_password);

class PrivateOptions {
public:
    // A new folder in `parent` with the options file; the links go into the
    // batch file when any of them carries user info, and are then not for
    // the command line (links_on_command_line() is empty). Null when the
    // folder or a file cannot be made (nothing is left then).
    static std::unique_ptr<PrivateOptions> create(const std::filesystem::path& parent,
                                                  const std::vector<std::string>& links,
                                                  const std::string& video_password);
    ~PrivateOptions();
    PrivateOptions(const PrivateOptions&) = delete;
    PrivateOptions& operator=(const PrivateOptions&) = delete;

    // The option that names the options file to the engine.
    opt::ConfigLocation option() const { return {options_file_}; }
    const std::vector<std::string>& links_on_command_line() const { return command_line_links_; }
    const std::filesystem::path& folder() const { return folder_; }

private:
    PrivateOptions() = default;
    std::filesystem::path folder_;
    std::string options_file_;
    std::vector<std::string> command_line_links_;
};

}  // namespace vt
