#include "app/preview_loader.h"

#include <system_error>
#include <utility>

namespace skarvo {

PreviewLoader::PreviewLoader(const Limits& limits) : limits_(limits) {
    try {
        thread_ = std::jthread([this](const std::stop_token& stop) { Work(stop); });
    } catch (const std::system_error&) {
        // Without the thread, each request is decoded as it comes.
    }
}

PreviewLoader::~PreviewLoader() = default;

void PreviewLoader::Request(int request, const std::string& path, const QSize& area) {
    Pending pending{request, path, area};
    if (!thread_.joinable()) {
        Decode(pending);
        return;
    }
    const std::scoped_lock lock(mutex_);
    pending_ = std::move(pending);
    wake_.notify_one();
}

void PreviewLoader::Work(const std::stop_token& stop) {
    while (true) {
        std::unique_lock lock(mutex_);
        if (!wake_.wait(lock, stop, [this] { return pending_.has_value(); })) {
            return;
        }
        const Pending pending = std::move(*pending_);
        pending_.reset();
        lock.unlock();
        Decode(pending);
    }
}

void PreviewLoader::Decode(const Pending& pending) {
    Picture picture;
    try {
        picture = Picture::Load(pending.Path, pending.Area, limits_);
    } catch (...) {
        // The preview shows white; the user learns why on converting.
    }
    emit Decoded(pending.Request, picture);
}

}  // namespace skarvo
