// Engine options: the record of named settings handed to the engine for one
// analysis or one download, under yt-dlp's own parameter names, in the order
// they were set. engine/ytdlp_args turns it into command-line options.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace vt {

// A progress report: the engine's loose record; the program reads "status"
// and "_percent_str".
using ProgressReport = nlohmann::json;
using ProgressHook = std::function<void(const ProgressReport&)>;

struct PostProcessor {
    std::string key;
    std::string preferredcodec;
    std::string preferredquality;
    bool operator==(const PostProcessor&) const = default;
};

using EngineValue = std::variant<bool, int, std::string, std::vector<std::string>,
                                 std::vector<PostProcessor>, std::vector<ProgressHook>>;

struct EngineOptions {
    std::vector<std::pair<std::string, EngineValue>> items;

    // Setting an existing key keeps its position.
    void set(const std::string& key, EngineValue value);
    const EngineValue* find(const std::string& key) const;
    bool has(const std::string& key) const { return find(key) != nullptr; }
    std::vector<std::string> keys() const;

    template <class T>
    const T* get(const std::string& key) const {
        const EngineValue* v = find(key);
        return v ? std::get_if<T>(v) : nullptr;
    }
};

}  // namespace vt
