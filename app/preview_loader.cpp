#include "app/preview_loader.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <system_error>
#include <utility>

#include "base/error.h"
#include "image/decode_progress.h"

namespace skarvo {

PreviewLoader::PreviewLoader(const Limits& limits) : limits_(limits) {
    try {
        thread_ = std::jthread([this](const std::stop_token& stop) { Work(stop); });
    } catch (const std::system_error&) {
        // Without the thread, each request is decoded as it comes.
    }
}

PreviewLoader::~PreviewLoader() = default;

void PreviewLoader::Request(int request, const std::string& path, const ConversionSettings& settings, int64_t frame,
                            const QRect& detail) {
    Pending pending{request, path, settings, frame, detail};
    if (!thread_.joinable()) {
        Decode(pending, {});
        return;
    }
    const std::scoped_lock lock(mutex_);
    pending_ = std::move(pending);
    running_.request_stop();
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
        running_ = std::stop_source();
        const std::stop_token running = running_.get_token();
        lock.unlock();
        Decode(pending, running);
    }
}

// A copy of the kept image, for the conversion uses its memory; or the file
// decoded, and kept when it is small enough.
RgbaImage PreviewLoader::Load(const Pending& pending, const std::stop_token& stop) {
    std::error_code error;
    const std::filesystem::file_time_type written = std::filesystem::last_write_time(pending.Path, error);
    const std::uintmax_t bytes = error ? 0 : std::filesystem::file_size(pending.Path, error);
    if (kept_ && !error && kept_->Path == pending.Path && kept_->Written == written && kept_->Bytes == bytes) {
        RgbaImage copy(kept_->Image.Width(), kept_->Image.Height(), pending.Path);
        std::memcpy(copy.Data(), kept_->Image.Data(), copy.ByteCount());
        return copy;
    }
    kept_.reset();
    RgbaImage image = Picture::Decode(pending.Path, pending.Settings, limits_, stop);
    if (!error && int64_t{image.Width()} * image.Height() <= KeptImagePixels) {
        RgbaImage copy(image.Width(), image.Height(), pending.Path);
        std::memcpy(copy.Data(), image.Data(), copy.ByteCount());
        kept_ = KeptImage{pending.Path, written, bytes, std::move(copy)};
    }
    return image;
}

void PreviewLoader::Decode(const Pending& pending, const std::stop_token& stop) {
    Picture picture;
    QString failure;
    bool stopped = false;
    try {
        picture = Picture::Convert(Load(pending, stop), pending.Path, pending.Settings, pending.Frame, limits_,
                                   pending.Detail, stop);
    } catch (const DecodingStopped&) {
        // A newer request took its place: nobody waits for this picture.
        stopped = true;
    } catch (const std::bad_alloc&) {
        failure = tr("There is not enough memory to preview this image.");
    } catch (const Error& error) {
        // The list shows the folder: the file's name is enough.
        const std::string name = std::filesystem::path(error.Path()).filename().string();
        failure = QString::fromStdString(name.empty() ? error.Reason() : name + ": " + error.Reason());
    } catch (const std::exception& error) {
        failure = QString::fromStdString(error.what());
    }
#ifdef __GLIBC__
    // A large image passes hundreds of megabytes through this thread's heap,
    // which glibc would keep: the window keeps only the pictures it shows.
    malloc_trim(0);
#endif
    if (!stopped) {
        emit Decoded(pending.Request, picture, failure);
    }
}

}  // namespace skarvo
