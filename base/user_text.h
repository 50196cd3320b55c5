// Text meant for the people who use the program: German, shown in the
// status line or a row and heard through the screen reader. Only the
// renderers in jobs/texts/ make one (jobs/texts/german.h), from typed
// results; a system's message, an exception's what() or an engine's line is
// a std::string and cannot become one without passing a renderer.
#pragma once

#include <string>
#include <utility>

namespace vt {

class UserText {
public:
    UserText() = default;

    const std::string& str() const { return text_; }
    bool empty() const { return text_.empty(); }

    friend bool operator==(const UserText&, const UserText&) = default;

private:
    friend struct UserTextMaker;
    explicit UserText(std::string text) : text_(std::move(text)) {}

    std::string text_;
};

}  // namespace vt
