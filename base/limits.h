#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace skarvo {

// Every limit and tuning threshold of a run, with the values the programs
// ship with. Tests and fuzz targets pass smaller ones, so that a few pixels
// reach the code that large images take.
struct Limits {
    // What a file may claim, refused before anything that size is allocated.
    // Pixels per byte of file: codings without a tighter bound of their own
    // (arithmetic-coded JPEG, RLE BMP, whose end-of-bitmap mark leaves the
    // rest transparent) could otherwise claim any size; PNG's deflate reaches
    // 1032:1, so a 1-bit image could claim 8256 pixels per byte. Real images,
    // flat sprites included, stay far below this.
    uint64_t MaxPixelsPerByte = 4096;
    // Scans of a progressive JPEG: each one passes over the whole image.
    int32_t MaxJpegScans = 300;
    // Frames a sheet is cut into: each costs a file, or a few lines of
    // source, and is held in mind until the set is complete. Real sheets
    // hold far fewer.
    int64_t MaxFrames = int64_t{1} << 20;
    // Width x height of a sprite file read back; the file bounds it anyway
    // (RLE packets expand at most 128 items each).
    uint64_t MaxSpritePixels = UINT64_MAX;
    // The same for the thumbnailer, which reads whatever a user has downloaded.
    uint64_t MaxThumbnailSpritePixels = uint64_t{4096} * 4096;
    // The largest width and height of a thumbnail: its picture is held whole.
    int32_t MaxThumbnailSide = 4096;

    // A build list's state file, read whole at the start of every build: a
    // larger one is discarded. Real states take a few hundred bytes an image.
    uint64_t MaxBuildStateBytes = uint64_t{64} << 20;

    // The memory a conversion or a sprite read may hold; none given means
    // what the system has available when it starts.
    std::optional<uint64_t> MemoryAvailable;

    // Building beside the decoder. Starting a thread and handing rows over
    // costs about a quarter of a millisecond, as much as a second thread
    // saves on 512 x 512 pixels: below that, one thread is faster.
    int64_t MinPixelsForTwoThreads = int64_t{512} * 512;
    // Rows are handed over in bands of about this many decoded bytes: few
    // enough hand-overs to cost nothing, and a band still in the cache.
    std::size_t BandBytes = std::size_t{128} * 1024;
    // From this size on, an image's memory is put in place by the second
    // thread while the decoder starts; below it, that takes too little to
    // hand over.
    std::size_t MinBytesToPlaceAhead = std::size_t{8} << 20;

    // MemoryAvailable, or what the system has available now.
    uint64_t Memory() const;
};

}  // namespace skarvo
