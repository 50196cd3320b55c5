// What an operation that threw leaves to tell: a system's error code, a lack
// of memory, or nothing a person could act on. The exception's own what() is
// English and is never told; jobs/texts/system_texts.h says a Thrown in German.
#pragma once

#include <exception>
#include <new>
#include <system_error>

namespace vt {

struct Thrown {
    enum class Kind { other, system, out_of_memory };
    Kind kind = Kind::other;
    std::error_code code = {};  // system
    bool operator==(const Thrown&) const = default;
};

inline Thrown thrown_by(const std::exception& e) {
    if (const auto* system = dynamic_cast<const std::system_error*>(&e)) return {Thrown::Kind::system, system->code()};
    if (dynamic_cast<const std::bad_alloc*>(&e)) return {Thrown::Kind::out_of_memory, {}};
    return {};
}

}  // namespace vt
