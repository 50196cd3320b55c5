/*
 * Matches options by variant index, that is by type alone, whatever values they carry.
 */
#include "engine/ytdlp/options.h"

namespace vt {

void EngineOptions::set(EngineOption option) {
    for (auto& item : items)
        if (item.index() == option.index()) {
            item = std::move(option);
            return;
        }
    items.push_back(std::move(option));
}

}  // namespace vt
