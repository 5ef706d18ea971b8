#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "base/error.h"
#include "conversion/block_builder.h"
#include "conversion/memory_budget.h"
#include "conversion/sprite_builder.h"
#include "fuzz/fuzz_limits.h"
#include "image/load_rgba_image.h"
#include "job/conversion_plan.h"

namespace {

using namespace skarvo;

// What building on one or on two threads gave: the same for both, always.
struct Outcome {
    std::string Failure;
    Sprite Blocks;
};

// The fuzzer's images are small: they take the second thread, in bands of a
// few rows, and it starts before the first row, so that it is held to the
// one-thread bytes.
Limits SmallImageLimits() {
    Limits limits = fuzz::FuzzLimits();
    limits.MinPixelsForTwoThreads = 16;
    limits.BandBytes = 64;
    limits.MinBytesToPlaceAhead = 0;
    return limits;
}

// The steps of a conversion, short of writing.
Outcome Build(const std::string& path, const ConversionSettings& settings, ConversionThreads threads) {
    Outcome outcome;
    const Limits limits = SmallImageLimits();
    MemoryBudget memory(limits);
    try {
        const std::unique_ptr<ImageFile> file = OpenImageFile(path, limits);
        if (!fuzz::FitsFuzzMemory(*file, limits)) return {"beyond the fuzzer's memory", {}};
        const ConversionPlan plan = PlanConversion(NameSprite(path, settings), settings, file->Width(), file->Height(),
                                                   {.Threads = threads}, memory, limits);
        RgbaImage image = file->AllocateImage();
        std::optional<RleStream> patternBegun;
        {
            BlockBuilder builder(plan.Layout, image, plan.Helper, nullptr, settings.RLECompression, limits);
            file->DecodeInto(image, builder);
            outcome.Blocks = builder.Finish();
            patternBegun = builder.TakePatternCompression();
        }
        ShadowAndCompress(outcome.Blocks, settings, std::move(image), std::move(patternBegun));
    } catch (const Error& error) {
        outcome.Failure = error.what();
    } catch (const std::bad_alloc&) {
        outcome.Failure = "bad_alloc";
    }
    return outcome;
}

bool SameBytes(const ByteBuffer& a, const ByteBuffer& b, int32_t length) {
    return length == 0 || std::memcmp(a.data(), b.data(), static_cast<std::size_t>(length)) == 0;
}

}  // namespace

// The first byte picks the settings; the rest is an image file, whose
// content decides its format. Building and compressing it on two threads,
// band by band as it decodes, must give exactly what one thread gives, or
// the same failure.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string path = "/tmp/skarvo-fuzz-two-threads-" + std::to_string(::getpid());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));

    ConversionSettings settings;
    settings.ColourChoice = static_cast<ColourMode>(data[0] % 3);
    settings.MaskChoice = static_cast<MaskType>(data[0] / 3 % 3);
    settings.ShadowEnabled = settings.MaskChoice == MaskType::Alpha && (data[0] & 0x80) != 0;

    const Outcome one = Build(path, settings, ConversionThreads::One);
    const Outcome two = Build(path, settings, ConversionThreads::Two);
    ::unlink(path.c_str());
    if (one.Failure != two.Failure) std::abort();
    if (!one.Failure.empty()) return 0;
    const SpriteLayout& a = one.Blocks.Layout;
    const SpriteLayout& b = two.Blocks.Layout;
    if (a.Width != b.Width || a.Height != b.Height || a.PatternLength != b.PatternLength ||
        a.PatternCompressed != b.PatternCompressed || a.MaskCompressed != b.MaskCompressed ||
        a.MaskLength != b.MaskLength || !SameBytes(one.Blocks.Pattern, two.Blocks.Pattern, a.PatternLength) ||
        !SameBytes(one.Blocks.Mask, two.Blocks.Mask, a.MaskLength)) {
        std::abort();
    }
    return 0;
}
