/*
 * Stores engine options as variants; setting one replaces the entry holding the same alternative
 * in place, so it keeps its position in keys().
 */
#include "engine/options.h"

namespace vt {

void EngineOptions::set(EngineOption option) {
    for (auto& item : items)
        if (item.index() == option.index()) {
            item = std::move(option);
            return;
        }
    items.push_back(std::move(option));
}

std::vector<std::string> EngineOptions::keys() const {
    std::vector<std::string> k;
    for (const auto& item : items) k.push_back(std::visit([](const auto& o) { return std::string(o.key); }, item));
    return k;
}

}  // namespace vt
