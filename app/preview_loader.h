#pragma once

#include <QObject>
#include <QSize>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "app/picture.h"
#include "base/limits.h"

namespace skarvo {

// Decodes the preview's pictures on a thread of its own, so that a large
// picture does not hold up the window. A request that has not begun when a
// newer one comes is dropped; one that has begun runs to its end.
class PreviewLoader : public QObject {
    Q_OBJECT

public:
    // Decodes within the limits, which it keeps a copy of.
    explicit PreviewLoader(const Limits& limits);
    PreviewLoader(const PreviewLoader&) = delete;
    PreviewLoader& operator=(const PreviewLoader&) = delete;
    // Waits for a decoding in progress.
    ~PreviewLoader() override;

    // Decodes the file as Picture::Load does, in place of any request not
    // yet begun. Decoded follows, unless a newer request takes its place.
    void Request(int request, const std::string& path, const QSize& area);

signals:
    // From the loader's thread: connect with Qt::QueuedConnection. The
    // picture is empty when the file did not load.
    void Decoded(int request, const skarvo::Picture& picture);

private:
    struct Pending {
        int Request;
        std::string Path;
        QSize Area;
    };

    void Work(const std::stop_token& stop);
    void Decode(const Pending& pending);

    const Limits limits_;
    std::mutex mutex_;
    std::condition_variable_any wake_;  // a request waits, or the loader stops
    std::optional<Pending> pending_;    // guarded by mutex_
    // Last, so that it is joined before the rest goes.
    std::jthread thread_;
};

}  // namespace skarvo
