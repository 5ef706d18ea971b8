#include "image/save_rgba_png.h"

#include <fcntl.h>
#include <png.h>
#include <stdio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

#include "image/image_error.h"

namespace skarvo {
namespace {

// libpng's error text, kept in a plain buffer: the handler leaves by longjmp,
// past any destructor.
using PngMessage = std::array<char, 200>;

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
    auto* text = static_cast<PngMessage*>(png_get_error_ptr(png));
    std::snprintf(text->data(), text->size(), "%s", message);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

class PngWriter {
public:
    explicit PngWriter(PngMessage& message)
        : png_(png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, OnPngError, OnPngWarning)) {
        if (png_ != nullptr) info_ = png_create_info_struct(png_);
    }
    ~PngWriter() { png_destroy_write_struct(&png_, info_ != nullptr ? &info_ : nullptr); }
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    bool Valid() const { return png_ != nullptr && info_ != nullptr; }
    png_structp Png() const { return png_; }
    png_infop Info() const { return info_; }

private:
    png_structp png_;
    png_infop info_ = nullptr;
};

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// A file that is removed again unless Keep is called.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!kept_) unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& Path() const { return path_; }
    void Keep() { kept_ = true; }

private:
    std::string path_;
    bool kept_ = false;
};

[[noreturn]] void Fail(const std::string& path, const std::string& fault) { throw ImageError(path + ": " + fault); }

[[noreturn]] void FailErrno(const std::string& path, const char* action) {
    Fail(path, std::string(action) + ": " + std::strerror(errno));
}

// Creates a new file beside path under a random name, with the permissions a
// newly created file gets.
int CreateTemporaryBeside(const std::string& path, std::string& temporaryPath) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = ".";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, ".skarvo-%08x.tmp", static_cast<unsigned>(random()));
        temporaryPath = (folder / name).string();
        const int fd = open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Runs the libpng calls. libpng reports an error by longjmp back into this
// frame, which therefore holds no object with a destructor.
bool WriteImage(png_structp png, png_infop info, FILE* file, const RgbaImage& image) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width()), static_cast<png_uint_32>(image.Height()), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < image.Height(); ++y) png_write_row(png, image.Row(y));
    png_write_end(png, nullptr);
    return true;
}

// Gives the finished temporary file the name path without replacing a file
// that is already there, whoever made it and whenever.
void PublishWithoutReplacing(TemporaryFile& temporary, const std::string& path) {
    if (renameat2(AT_FDCWD, temporary.Path().c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
        temporary.Keep();
        return;
    }
    if (errno == EEXIST) Fail(path, "already exists");
    if (errno != EINVAL && errno != ENOSYS) FailErrno(path, "cannot create");
    // This file system cannot rename without replacing; a hard link gives the
    // same guarantee, and the temporary name is removed afterwards.
    if (link(temporary.Path().c_str(), path.c_str()) != 0) {
        if (errno == EEXIST) Fail(path, "already exists");
        FailErrno(path, "cannot create");
    }
}

}  // namespace

void SaveRgbaPng(const std::string& path, const RgbaImage& image, ExistingFile existing) {
    if (image.Width() == 0 || image.Height() == 0) {
        Fail(path, "an image of " + std::to_string(image.Width()) + " x " + std::to_string(image.Height()) +
                       " pixels cannot be stored as PNG");
    }
    std::string temporaryPath;
    const int fd = CreateTemporaryBeside(path, temporaryPath);
    if (fd < 0) FailErrno(path, "cannot create");
    TemporaryFile temporary(temporaryPath);
    FilePtr file(fdopen(fd, "wb"));
    if (!file) {
        const int error = errno;
        close(fd);
        errno = error;
        FailErrno(path, "cannot write");
    }

    PngMessage message{};
    {
        PngWriter writer(message);
        if (!writer.Valid()) Fail(path, "out of memory for the PNG writer");
        if (!WriteImage(writer.Png(), writer.Info(), file.get(), image)) Fail(path, message.data());
    }
    // Buffered bytes that cannot be written show only when the file is closed.
    if (std::fflush(file.get()) != 0) FailErrno(path, "cannot write");
    if (std::fclose(file.release()) != 0) FailErrno(path, "cannot write");

    if (existing == ExistingFile::Replace) {
        if (std::rename(temporary.Path().c_str(), path.c_str()) != 0) FailErrno(path, "cannot create");
        temporary.Keep();
    } else {
        PublishWithoutReplacing(temporary, path);
    }
}

}  // namespace skarvo
