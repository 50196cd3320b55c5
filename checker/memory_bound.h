// The checker's bound on its own memory: a file whose tables ask for more
// (an index of millions of samples that are not there) makes FFmpeg's
// allocations fail, and the file fails as damaged, instead of the machine
// swapping. Set once at the start; a failure to set it leaves the checker
// without the bound, not without its work.
#pragma once

#include <cstddef>

namespace vt::check {

// How much the checker may take beyond what it holds when it starts.
inline constexpr std::size_t MEMORY_BUDGET = std::size_t(512) << 20;

// Linux and the other POSIX systems: the address space mapped at the start
// (with a sanitizer's reserved shadow, that is terabytes) plus the budget,
// as RLIMIT_AS. Windows: a job object of the checker's own whose process
// memory limit is the memory committed at the start plus the budget.
void bound_memory(std::size_t budget);

}  // namespace vt::check
