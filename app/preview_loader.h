#pragma once

#include <QObject>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "app/picture.h"
#include "base/limits.h"
#include "conversion/conversion_settings.h"
#include "image/rgba_image.h"

namespace skarvo {

// Decodes and converts the preview's pictures on a thread of its own, so
// that a large picture does not hold up the window. A newer request takes
// the place of one not yet begun and stops one in progress, whose picture
// then never comes.
class PreviewLoader : public QObject {
    Q_OBJECT

public:
    // Decodes within the limits, which it keeps a copy of.
    explicit PreviewLoader(const Limits& limits);
    PreviewLoader(const PreviewLoader&) = delete;
    PreviewLoader& operator=(const PreviewLoader&) = delete;
    // Waits for a decoding in progress.
    ~PreviewLoader() override;

    // Converts the file as Picture::Convert does, in place of any request
    // not yet begun, stopping the one in progress. Decoded follows, unless a
    // newer request takes its place.
    void Request(int request, const std::string& path, const ConversionSettings& settings, int64_t frame,
                 const QRect& detail = {});

signals:
    // From the loader's thread: connect with Qt::QueuedConnection. The
    // picture is empty when the file did not convert, and failure says why.
    void Decoded(int request, const skarvo::Picture& picture, const QString& failure);

private:
    struct Pending {
        int Request;
        std::string Path;
        ConversionSettings Settings;
        int64_t Frame;
        QRect Detail;
    };

    void Work(const std::stop_token& stop);
    void Decode(const Pending& pending, const std::stop_token& stop);
    RgbaImage Load(const Pending& pending, const std::stop_token& stop);

    const Limits limits_;
    std::mutex mutex_;
    std::condition_variable_any wake_;  // a request waits, or the loader stops
    std::optional<Pending> pending_;    // guarded by mutex_
    std::stop_source running_;          // the request in progress; guarded by mutex_
    // The last file's decoded image, while it is no larger than
    // KeptImagePixels and unchanged on disk: an option change converts it
    // again without decoding it again. Used on the loader's thread only.
    static constexpr int64_t KeptImagePixels = int64_t{4096} * 4096;
    struct KeptImage {
        std::string Path;
        std::filesystem::file_time_type Written;
        std::uintmax_t Bytes;
        RgbaImage Image;
    };
    std::optional<KeptImage> kept_;
    // Last, so that it is joined before the rest goes.
    std::jthread thread_;
};

}  // namespace skarvo
