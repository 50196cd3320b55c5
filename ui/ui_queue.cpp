#include "ui/ui_queue.h"

#include <wx/app.h>

namespace vt {

std::shared_ptr<UiQueue> UiQueue::create() { return std::shared_ptr<UiQueue>(new UiQueue()); }

void UiQueue::post(std::function<void()> fn) {
    // Holding the lock across CallAfter means close() cannot complete while a
    // worker is handing a call to the application, so after close() no worker
    // touches wxTheApp, which may be going away.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_ || !wxTheApp) return;
    std::weak_ptr<UiQueue> weak = weak_from_this();
    wxTheApp->CallAfter([weak, fn = std::move(fn)]() {
        auto self = weak.lock();
        if (self && self->is_open()) fn();
    });
}

void UiQueue::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
}

bool UiQueue::is_open() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_;
}

}  // namespace vt
