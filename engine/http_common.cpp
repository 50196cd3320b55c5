/*
 * Guards the stop flag and the wake callback with one mutex, so a stop either comes first and
 * makes begin_transfer fail, or finds the callback and calls it.
 */
#include "engine/http.h"

#include <cctype>

namespace vt {

void HttpStop::stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    if (wake_) wake_();
}

bool HttpStop::stopped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopped_;
}

bool HttpStop::begin_transfer(std::function<void()> wake) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_) return false;
    wake_ = std::move(wake);
    return true;
}

// Waits for a wake_ call in progress, so what the callback uses may be freed afterwards.
void HttpStop::end_transfer() {
    std::lock_guard<std::mutex> lock(mutex_);
    wake_ = nullptr;
}

bool is_https_url(const std::string& url) {
    static const char scheme[] = "https://";
    if (url.size() <= sizeof scheme - 1) return false;
    for (std::size_t i = 0; i < sizeof scheme - 1; ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
}

}  // namespace vt
