// What a step that threw leaves to be told: the kind of its exception and,
// for a system error, the system's code. The exception's own text is the
// library's English and is not kept; jobs/texts/system_texts.h words a fault.
#pragma once

#include <exception>
#include <new>
#include <system_error>

namespace vt {

struct Fault {
    enum class Kind { system, out_of_memory, other };
    Kind kind = Kind::other;
    std::error_code code;  // system: what the system reported
    bool operator==(const Fault&) const = default;
};

inline Fault fault_of(const std::exception& e) {
    if (const auto* system = dynamic_cast<const std::system_error*>(&e)) return {Fault::Kind::system, system->code()};
    if (dynamic_cast<const std::bad_alloc*>(&e)) return {Fault::Kind::out_of_memory, {}};
    return {};
}

}  // namespace vt
