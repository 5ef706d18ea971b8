// How close a converted sprite looks to its image, for the table mapping and
// each --dither kind, next to ImageMagick's Floyd-Steinberg to the same
// colours: both in linear light, both blurred by a Gaussian of sigma 1.5 px
// (the eye a little way off), then the PSNR. Prints a Markdown table.
//
// Usage: skarvo-bench-dither-quality [--mode 16|32] [--gradients] [IMAGE...]
// --gradients adds two smooth gradients made here; ImageMagick is run for
// Mode 16 only, where its -remap gets the mode's 256 colours.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "bench/child_process.h"
#include "conversion/colour_quantiser.h"
#include "conversion/sprite_builder.h"
#include "image/load_rgba_image.h"
#include "image/png_encoder.h"
#include "job/sprite_files.h"
#include "sprite_format/sprite_to_image.h"

namespace skarvo::bench {
namespace {

// One image in linear light, three floats a pixel.
struct LinearImage {
    int32_t Width = 0;
    int32_t Height = 0;
    // Rows follow one another without padding, so pixel (x, y) starts at (y * Width + x) * 3.
    std::vector<float> Pixels;
};

// Blurs in two passes, along the rows and then down the columns, which takes 11 + 11 products per
// value instead of 121 for the whole window. Alpha is dropped, so a transparent pixel counts with
// the colour stored in it.
LinearImage Blurred(const RgbaImage& image) {
    LinearImage out{image.Width(), image.Height(), {}};
    const std::size_t w = static_cast<std::size_t>(image.Width());
    const std::size_t h = static_cast<std::size_t>(image.Height());
    std::vector<float> in(w * h * 3);
    for (std::size_t i = 0; i < w * h; ++i) {
        for (int c = 0; c < 3; ++c) in[i * 3 + c] = LinearOf(image.Data()[i * 4 + c]);
    }
    // Just over three sigma: the weight at distance 5 is exp(-25 / 4.5), about 0.004 of the
    // centre's.
    constexpr int radius = 5;
    float kernel[2 * radius + 1];
    float sum = 0;
    for (int k = -radius; k <= radius; ++k) sum += kernel[k + radius] = std::exp(-k * k / (2 * 1.5f * 1.5f));
    // Makes the weights add up to 1, so that a flat area keeps its value; unscaled, they would
    // brighten it about 3.76 times.
    for (float& k : kernel) k /= sum;
    // Rows, then columns; the edge pixels repeat.
    std::vector<float> across(in.size());
    // Signed, because x + k goes below zero at the left edge: -3 becomes 0, and n + 2 becomes n -
    // 1.
    const auto at = [](long v, std::size_t n) { return static_cast<std::size_t>(std::clamp<long>(v, 0, long(n) - 1)); };
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c) {
                float v = 0;
                for (int k = -radius; k <= radius; ++k)
                    v += kernel[k + radius] * in[(y * w + at(long(x) + k, w)) * 3 + c];
                across[(y * w + x) * 3 + c] = v;
            }
        }
    }
    out.Pixels.resize(in.size());
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c) {
                float v = 0;
                for (int k = -radius; k <= radius; ++k)
                    v += kernel[k + radius] * across[(at(long(y) + k, h) * w + x) * 3 + c];
                out.Pixels[(y * w + x) * 3 + c] = v;
            }
        }
    }
    return out;
}

// Both images must have the same size, as b is read at a's indices. The peak is taken as 1: a
// difference of 0.01 everywhere gives a mean square of 0.0001, thus 40 dB.
double Psnr(const LinearImage& a, const LinearImage& b) {
    double error = 0;
    for (std::size_t i = 0; i < a.Pixels.size(); ++i) {
        const double d = a.Pixels[i] - b.Pixels[i];
        error += d * d;
    }
    error /= static_cast<double>(a.Pixels.size());
    // Equal images have no finite PSNR; 99 stands for them and keeps the means finite.
    return error > 0 ? 10 * std::log10(1 / error) : 99.0;
}

// The image as the sprite shows it: converted without mask or compression,
// and its pattern decoded.
RgbaImage Converted(const RgbaImage& image, ColourMode mode, std::optional<DitherKind> dither) {
    ConversionSettings settings;
    settings.ColourChoice = mode;
    settings.MaskChoice = MaskType::Solid;
    // The loop below finds each pixel from the row length and pixel size alone, which needs an
    // uncompressed pattern.
    settings.RLECompression = false;
    settings.Dither = dither;
    // BuildSprite is given an image to move from, while the caller's is converted again for the
    // next kind.
    RgbaImage copy(image.Width(), image.Height());
    std::copy_n(image.Data(), image.ByteCount(), copy.Data());
    const Sprite sprite = BuildSprite(std::move(copy), settings, Limits{});
    RgbaImage shown(image.Width(), image.Height());
    const std::size_t bytes = static_cast<std::size_t>(sprite.Layout.BytesPerPixel);
    for (int32_t y = 0; y < image.Height(); ++y) {
        // Each row starts at a multiple of PatternRowLength, so the loop does not rely on a row
        // ending right after its last pixel.
        const uint8_t* in = sprite.Pattern.data() + static_cast<std::size_t>(y) * sprite.Layout.PatternRowLength;
        uint8_t* out = shown.Row(y);
        for (int32_t x = 0; x < image.Width(); ++x, in += bytes, out += 4) {
            if (mode == ColourMode::Mode16) {
                const RgbColour c = AuroraColour(in[0]);
                out[0] = c.Red, out[1] = c.Green, out[2] = c.Blue;
            } else {
                // Low byte first, then 5 bits of red, 6 of green and 5 of blue. Bytes 1F F8 give
                // 0xF81F: red 31, green 0, blue 31, each then widened to 8 bits.
                const unsigned v = in[0] | in[1] << 8;
                out[0] = Mode32Red.Widened(v >> 11), out[1] = Mode32Green.Widened(v >> 5 & 63);
                out[2] = Mode32Blue.Widened(v & 31);
            }
            out[3] = 255;
        }
    }
    return shown;
}

void WritePng(const RgbaImage& image, const std::string& path) {
    const std::vector<uint8_t> bytes = EncodePng(image);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) throw Error(path + ": cannot be written");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// Two smooth gradients: a ramp through the colour wheel, darker towards the
// bottom, and a grey ramp beside a skin-tone one.
RgbaImage Gradient(int which) {
    RgbaImage image(1024, 512);
    for (int32_t y = 0; y < 512; ++y) {
        for (int32_t x = 0; x < 1024; ++x) {
            uint8_t* p = image.Row(y) + 4 * x;
            // Divided by 1023 and not 1024, so that the last column reaches exactly 1 and the
            // ramps their end values.
            const double u = x / 1023.0;
            const double v = y / 511.0;
            if (which == 0) {
                const double pi = 3.14159265358979;
                for (int c = 0; c < 3; ++c) {
                    // Each channel peaks a third of the width after the one before it: red at u =
                    // 0, green at 1/3, blue at 2/3. The top left pixel is thus 255, 64, 64. The
                    // factor with v dims the bottom row to 0.3 of the top one.
                    p[c] = static_cast<uint8_t>(
                        std::lround(255 * (1 - 0.7 * v) * (0.5 + 0.5 * std::cos(2 * pi * (u - c / 3.0)))));
                }
            } else if (y < 256) {
                p[0] = p[1] = p[2] = static_cast<uint8_t>(std::lround(255 * u));
            } else {
                // Runs from (80, 50, 40) to (255, 200, 160), so no value needs clamping.
                p[0] = static_cast<uint8_t>(std::lround(80 + 175 * u));
                p[1] = static_cast<uint8_t>(std::lround(50 + 150 * u));
                p[2] = static_cast<uint8_t>(std::lround(40 + 120 * u));
            }
            p[3] = 255;
        }
    }
    return image;
}

int Run(int argc, char** argv) {
    ColourMode mode = ColourMode::Mode16;
    bool gradients = false;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--mode" && i + 1 < argc) {
            mode = std::string(argv[++i]) == "32" ? ColourMode::Mode32 : ColourMode::Mode16;
        } else if (arg == "--gradients") {
            gradients = true;
        } else {
            paths.push_back(arg);
        }
    }
    // The process id keeps the files of two runs at the same time apart.
    const std::string work = std::filesystem::temp_directory_path() / ("dither-quality-" + std::to_string(::getpid()));
    std::filesystem::create_directories(work);
    const std::string palette = work + "/palette.png";
    {
        // One pixel for each of the 256 codes, in code order: code 17 is column 1 of row 1. Given
        // to -remap, it limits ImageMagick to the very colours that Converted decodes to.
        RgbaImage colours(16, 16);
        for (int code = 0; code < 256; ++code) {
            const RgbColour c = AuroraColour(static_cast<uint8_t>(code));
            uint8_t* p = colours.Data() + 4 * code;
            p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue, p[3] = 255;
        }
        WritePng(colours, palette);
    }
    const bool magick = mode == ColourMode::Mode16;
    std::printf("| Image | table | none | ordered | diffusion |%s\n", magick ? " ImageMagick FS |" : "");
    std::printf("|---|---|---|---|---|%s\n", magick ? "---|" : "");
    // One sum per column, in the order of the header. In Mode 32 the fifth stays 0 and is not
    // printed.
    std::vector<double> sums(5, 0);
    int count = 0;
    // Measures one image and prints its row. ImageMagick reads the file itself, so path must hold
    // the same picture as image. The figures must be pushed in the header's order: table, none,
    // ordered, diffusion, then ImageMagick. The source is blurred once and compared with each
    // result.
    const auto measure = [&](const std::string& name, const RgbaImage& image, const std::string& path) {
        const LinearImage source = Blurred(image);
        std::vector<double> row;
        // No dither kind at all selects the table mapping, which is a different case from
        // DitherKind::None.
        row.push_back(Psnr(source, Blurred(Converted(image, mode, std::nullopt))));
        for (const DitherKind kind : {DitherKind::None, DitherKind::Ordered, DitherKind::Diffusion}) {
            row.push_back(Psnr(source, Blurred(Converted(image, mode, kind))));
        }
        if (magick) {
            const std::string remapped = work + "/remapped.png";
            // The program is given as a full path, since posix_spawn does not search PATH. The
            // PNG32: prefix makes ImageMagick write 8-bit RGBA instead of choosing a format by the
            // content.
            const ProcessRun run = RunProcess({"/usr/bin/convert", path, "-alpha", "off", "-dither", "FloydSteinberg",
                                               "-remap", palette, "PNG32:" + remapped});
            if (run.ExitStatus != 0) throw Error(path + ": ImageMagick's convert failed");
            row.push_back(Psnr(source, Blurred(LoadRgbaImage(remapped, Limits{}))));
        }
        std::printf("| %s |", name.c_str());
        for (std::size_t i = 0; i < row.size(); ++i) {
            std::printf(" %.2f |", row[i]);
            // Adds up decibels, so the last row is the mean of the PSNR figures and not the PSNR
            // of a mean error.
            sums[i] += row[i];
        }
        std::printf("\n");
        // Shows each row as soon as it is measured, even when the output goes to a file or pipe.
        std::fflush(stdout);
        ++count;
    };
    if (gradients) {
        for (int which = 0; which < 2; ++which) {
            const std::string path = work + "/gradient-" + std::to_string(which) + ".png";
            const RgbaImage image = Gradient(which);
            // Written out even though the pixels are in memory, because ImageMagick needs a file
            // to read.
            WritePng(image, path);
            measure(which == 0 ? "colour-wheel gradient" : "grey and skin gradients", image, path);
        }
    }
    for (const std::string& path : paths) {
        measure(std::filesystem::path(path).filename().string(), LoadRgbaImage(path, Limits{}), path);
    }
    // With no image given the table ends after its header, and nothing is divided by zero.
    if (count > 0) {
        std::printf("| mean |");
        for (std::size_t i = 0; i < (magick ? 5u : 4u); ++i) std::printf(" %.2f |", sums[i] / count);
        std::printf("\n");
    }
    std::filesystem::remove_all(work);
    return 0;
}

}  // namespace
}  // namespace skarvo::bench

int main(int argc, char** argv) {
    try {
        // Failures inside Run, such as a failed convert, arrive here as exceptions. They go to
        // stderr, apart from the table on stdout, and give status 1.
        return skarvo::bench::Run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "skarvo-bench-dither-quality: %s\n", error.what());
        return 1;
    }
}
