/*
 * Keeps a text log beside a build list of what each image was converted from and into, so that a
 * later build can pass over images that are up to date. StateFile opens the log, under a lock when
 * it is to write, and hands its whole lines to BuildState::Parse; WhyConvert then compares an
 * image's options, stamps and outputs with its record. Append adds a line per converted image, and
 * Sync puts the lines on the disk. Compact replaces the log by a shorter one and comes last, as
 * the open file is still the old one afterwards.
 */
#include "cli/build_state.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <limits>
#include <span>
#include <system_error>

#include "base/version.h"
#include "cli/shell_words.h"
#include "output/output_file.h"

namespace skarvo::cli {
namespace {

constexpr const char* StateHeader =
    "# skarvo-sprite build state: what each build converted, a line per image as\n"
    "# it finished, the last line of an image standing. Each set of options is\n"
    "# named once:\n"
    "#   settings NUMBER OPTIONS...\n"
    "# then an image, the number of its options, a check (\"clean\", or where it\n"
    "# changed too close to its conversion to tell a later change, its content\n"
    "# hash or \"racy\") and a stamp (size in bytes, modification and status-change\n"
    "# time, inode), followed by each output file and its stamp as it was written:\n"
    "#   image IMAGE NUMBER CHECK SIZE MTIME CTIME INODE [OUTPUT SIZE MTIME CTIME INODE]...\n"
    "# Paths are relative to the list's folder. Deleting this file makes the next\n"
    "# build convert everything.\n";

// The first line after the comments is these words with the version second. ParseLines takes
// another first word for no state at all, but another version or format number for a state of
// another program version.
constexpr std::string_view ProgramWord = "skarvo-sprite";
constexpr std::string_view FormatWord = "state";
constexpr std::string_view FormatNumber = "2";

// The widest granularity of a file system's times: FAT keeps modification
// times in steps of two seconds.
constexpr time_t TimeGranularitySeconds = 2;

// Decimal digits alone, as the state is written: from_chars would take a sign.
// By hand, as an up-to-date build reads some ten numbers a line.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
    // A number of digits10 digits fits its type, so the sum below cannot overflow: at most 9
    // digits for a 32-bit int, 19 for uint64_t. Longer text is refused, even where its value would
    // fit.
    if (text.empty() || text.size() > std::numeric_limits<Number>::digits10) return false;
    Number read = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        read = static_cast<Number>(read * 10 + (c - '0'));
    }
    // Set on success alone: a refused word leaves the caller's value as it was.
    value = read;
    return true;
}

// The nanoseconds are padded to nine digits, as ParseTime counts on: 12 seconds and 5 nanoseconds
// give "12.000000005", where "12.5" would be refused.
std::string TimeText(const timespec& time) {
    char nanoseconds[16];
    std::snprintf(nanoseconds, sizeof nanoseconds, "%09ld", static_cast<long>(time.tv_nsec));
    return std::to_string(time.tv_sec) + "." + nanoseconds;
}

bool ParseTime(std::string_view text, timespec& time) {
    const std::size_t dot = text.find('.');
    // The dot and exactly nine digits make ten characters.
    if (dot == std::string_view::npos || text.size() - dot != 10) return false;
    // A time before 1970 has a sign.
    const bool before = text.starts_with('-');
    long long seconds = 0;
    long nanoseconds = 0;
    if (!ParseNumber(text.substr(before ? 1 : 0, dot - (before ? 1 : 0)), seconds) ||
        !ParseNumber(text.substr(dot + 1), nanoseconds)) {
        return false;
    }
    // The sign belongs to the seconds alone, as tv_nsec counts forward from them: "-1.500000000"
    // is read as -1 and 500000000, half a second before 1970, just as TimeText wrote it.
    time.tv_sec = static_cast<time_t>(before ? -seconds : seconds);
    time.tv_nsec = nanoseconds;
    return true;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Strictly later: equal times give false, which sets the edge in TooRecentToTell.
bool Later(const timespec& a, const timespec& b) {
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

// Each word brings its own blank before it, so a stamp can follow any line begun. The order of the
// four words is the one ParseStamp reads.
void AddStamp(std::string& text, const FileStamp& stamp) {
    for (const std::string& word :
         {std::to_string(stamp.Size), TimeText(stamp.Modified), TimeText(stamp.Changed), std::to_string(stamp.Inode)}) {
        text += ' ';
        text += word;
    }
}

// Four words from `at` on.
bool ParseStamp(std::span<const std::string_view> words, FileStamp& stamp) {
    // The caller sees to it that there are four words. A failure may leave the stamp half filled,
    // so ParseLines drops the whole record then.
    return ParseNumber(words[0], stamp.Size) && ParseTime(words[1], stamp.Modified) &&
           ParseTime(words[2], stamp.Changed) && ParseNumber(words[3], stamp.Inode);
}

// A line the program wrote itself: words without quotes, a blank apart.
bool IsPlainLine(std::string_view line) {
    // A comment is plain whatever it holds, as Next skips it. Without this the quotation marks in
    // StateHeader would send every state file the slow way.
    if (line.starts_with('#')) return true;
    for (const char c : line) {
        switch (c) {
            case '\'':
            case '"':
            case '\\':
            case '#':
            case '\t':
            case '\r':
            case '\v':
            case '\f': return false;
            default: break;
        }
    }
    return true;
}

// The lines of a state file as words. The program writes plain words a blank
// apart, split here without copying; a file with a quoted word (a name with a
// blank in it, say) is read as the shell reads it, which costs several times
// as much, and an up-to-date build reads every line.
class StateWords {
public:
    // One line that is not plain sends the whole file through the shell reader, so the look ahead
    // stops there. The two ways are not mixed within a file.
    explicit StateWords(std::string_view text) : text_(text), reader_(text, false) {
        for (std::size_t at = 0; at < text.size() && plain_;) {
            const std::size_t end = std::min(text.find('\n', at), text.size());
            plain_ = IsPlainLine(text.substr(at, end - at));
            at = end + 1;
        }
    }

    // Throws ShellSyntaxError.
    bool Next() {
        // The words are views that last until the next call: of the text itself for a plain file,
        // of the reader's words otherwise. What must outlive the line has to be copied.
        words_.clear();
        if (!plain_) {
            if (!reader_.Next()) return false;
            for (const ShellWord& word : reader_.Words()) words_.push_back(word.Text);
            return true;
        }
        // Goes on past comments and empty lines, so for a plain file false means the end of the
        // text.
        while (at_ < text_.size() && words_.empty()) {
            const std::size_t end = std::min(text_.find('\n', at_), text_.size());
            const std::string_view line = text_.substr(at_, end - at_);
            at_ = end + 1;
            if (line.starts_with('#')) continue;
            for (std::size_t word = 0; word < line.size();) {
                const std::size_t blank = std::min(line.find(' ', word), line.size());
                // Blanks in a row give no empty words between them.
                if (blank > word) words_.push_back(line.substr(word, blank - word));
                word = blank + 1;
            }
        }
        return !words_.empty();
    }
    std::span<const std::string_view> Words() const { return words_; }

private:
    std::string_view text_;
    bool plain_ = true;
    std::size_t at_ = 0;
    ShellLineReader reader_;
    std::vector<std::string_view> words_;
};

std::string HeaderLine() {
    std::string line = StateHeader;
    line += ProgramWord;
    line += ' ';
    line += QuoteShellWord(Version);
    line += ' ';
    line += FormatWord;
    line += ' ';
    line += FormatNumber;
    line += '\n';
    return line;
}

// A set without options is written as its number alone, which ParseLines reads back as an empty
// set.
std::string SettingsLine(int number, const std::vector<std::string>& options) {
    std::string line = "settings " + std::to_string(number);
    for (const std::string& option : options) {
        line += ' ';
        line += QuoteShellWord(option);
    }
    line += '\n';
    return line;
}

// The hash takes all 16 digits, leading zeros included, as ParseCheck demands: 0x1a is written
// "000000000000001a". A record that is not racy is "clean" even if it has a hash.
std::string CheckWord(const ImageRecord& record) {
    if (!record.Racy) return "clean";
    if (!record.Hash) return "racy";
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(*record.Hash));
    return digits;
}

// A hash implies a racy record, as CheckWord writes one for no other. Racy is set before the word
// is known to be good, so the record is of use only when this returns true.
bool ParseCheck(std::string_view word, ImageRecord& record) {
    record.Racy = word != "clean";
    if (word == "clean" || word == "racy") return true;
    uint64_t hash = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), hash, 16);
    if (error != std::errc() || end != word.data() + word.size() || word.size() != 16) return false;
    record.Hash = hash;
    return true;
}

// The words before the outputs number eight and each output adds five; ParseLines tells whole
// lines by that count, so a change here needs one there and in FormatNumber.
std::string ImageLine(const ImageRecord& record, int number) {
    std::string line = "image ";
    line += QuoteShellWord(record.Image);
    line += ' ';
    line += std::to_string(number);
    line += ' ';
    line += CheckWord(record);
    AddStamp(line, record.Stamp);
    for (const OutputRecord& output : record.Outputs) {
        line += ' ';
        line += QuoteShellWord(output.Path);
        AddStamp(line, output.Stamp);
    }
    line += '\n';
    return line;
}

// Call it straight after the failing call, before another can change errno.
[[noreturn]] void Fail(const std::string& path, const char* what) {
    throw Error(path, std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

// All four must agree. The status-change time gives away a file whose modification time was set
// back, and the inode one that another file has replaced.
bool FileStamp::operator==(const FileStamp& other) const {
    return Size == other.Size && SameTime(Modified, other.Modified) && SameTime(Changed, other.Changed) &&
           Inode == other.Inode;
}

// Follows links, so the stamp is that of the file a link leads to. Any failure gives nothing, not
// just a missing file.
std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return FileStamp{static_cast<uint64_t>(status.st_size), status.st_mtim, status.st_ctim,
                     static_cast<uint64_t>(status.st_ino)};
}

std::optional<uint64_t> ContentHashOf(const std::string& path) {
    // O_NONBLOCK keeps the opening of a pipe from waiting for a writer; the check below then turns
    // it away.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!file.IsOpen() || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    // The starting values of the two checksums, 0 for CRC-32 and 1 for Adler-32, which each chunk
    // then carries on. An empty file therefore hashes to 1.
    uint32_t crc = 0;
    uint32_t adler = 1;
    std::vector<char> chunk(std::size_t{1} << 16);
    for (;;) {
        const ssize_t got = ::read(file.Get(), chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        crc = libdeflate_crc32(crc, chunk.data(), static_cast<std::size_t>(got));
        adler = libdeflate_adler32(adler, chunk.data(), static_cast<std::size_t>(got));
    }
    // The CRC fills the upper half: 1 and 2 would give 0x0000000100000002.
    return uint64_t{crc} << 32 | adler;
}

// A file changed again within one step of the file system's clock can keep its stamp, so a stamp
// this fresh proves nothing. Seen at 100.5 seconds the edge is 98.5: a change at 99.0 is too
// recent, one at exactly 98.5 is not.
bool TooRecentToTell(const FileStamp& stamp, const timespec& seen) {
    const timespec latest = Later(stamp.Modified, stamp.Changed) ? stamp.Modified : stamp.Changed;
    const timespec edge{seen.tv_sec - TimeGranularitySeconds, seen.tv_nsec};
    return Later(latest, edge);
}

// A hidden file in the list's own folder: "art/list.txt" gives "art/.list.txt.state".
std::string StatePathFor(const std::string& listPath) {
    const std::filesystem::path list(listPath);
    std::string name = ".";
    name += list.filename().string();
    name += ".state";
    return (list.parent_path() / name).string();
}

// ParseLines fills the state in place, so what it has stored before a throw is kept.
BuildState BuildState::Parse(std::string_view text) {
    BuildState state;
    try {
        state.ParseLines(text);
    } catch (const ShellSyntaxError&) {
        // A quote left open by a line cut short: the lines before it stand.
    }
    return state;
}

void BuildState::ParseLines(std::string_view text) {
    StateWords reader(text);
    // An empty file, or one with another first word, returns with neither flag set and no records,
    // so its images count as not converted before.
    if (!reader.Next()) return;
    const std::span<const std::string_view> header = reader.Words();
    if (header.empty() || header[0] != ProgramWord) return;
    if (header.size() != 4 || header[1] != Version || header[2] != FormatWord || header[3] != FormatNumber) {
        foreign_ = true;
        return;
    }
    usable_ = true;
    // By the settings' numbers, kept as text: a word read as the shell reads it lasts only its line.
    std::deque<std::string> numbers;
    // The keys are views of the strings in numbers, which has to be a deque: adding to its end
    // does not move the strings already there, as a growing vector would.
    std::unordered_map<std::string_view, OptionWords> settings;
    while (reader.Next()) {
        const std::span<const std::string_view> words = reader.Words();
        if (words[0] == "settings" && words.size() >= 2) {
            // One list of options is shared by all records that name its number, instead of a copy
            // for each image.
            auto options = std::make_shared<std::vector<std::string>>(words.begin() + 2, words.end());
            int number = 0;
            // A number that cannot be read still serves the image lines of this text, which look
            // it up as text, but is not passed on for Append to use again.
            if (ParseNumber(words[1], number)) settingsNumbers_[*options] = number;
            settings[numbers.emplace_back(words[1])] = std::move(options);
            continue;
        }
        // Eight words are the image with its stamp, and each output adds five: 13 words have one
        // output, and 11 are no whole line.
        if (words[0] != "image" || words.size() < 8 || (words.size() - 8) % 5 != 0) continue;
        // Counted before the line's words are checked, so lines dropped or replaced count as well:
        // Compact weighs all of them against the live ones.
        ++lines_;
        ImageRecord record;
        const auto known = settings.find(words[2]);
        if (known == settings.end() || !ParseCheck(words[3], record) ||
            !ParseStamp(words.subspan(4, 4), record.Stamp)) {
            continue;
        }
        record.Image = words[1];
        record.Options = known->second;
        bool read = true;
        // One bad stamp drops the whole line. An earlier good line of the image then stands.
        for (std::size_t w = 8; w < words.size() && read; w += 5) {
            OutputRecord& output = record.Outputs.emplace_back();
            output.Path = words[w];
            read = ParseStamp(words.subspan(w + 1, 4), output.Stamp);
        }
        if (read) {
            // The key is copied out first, as the record it comes from is moved in the same call.
            // A later line replaces an earlier one of the same image.
            std::string image = record.Image;
            records_.insert_or_assign(std::move(image), std::move(record));
        }
    }
}

const ImageRecord* BuildState::Find(const std::string& image) const {
    const auto it = records_.find(image);
    return it == records_.end() ? nullptr : &it->second;
}

// Gives the first reason to convert the image, or nothing when it is up to date. The checks run
// from the cheap to the dear: an image's content is read only for a racy record whose options and
// stamp still match.
std::optional<std::string> BuildState::WhyConvert(const std::string& image, const std::optional<FileStamp>& stamp,
                                                  const std::vector<std::string>& options,
                                                  const std::string& prefix) const {
    if (!stamp) return "cannot be read";
    if (foreign_) return "converted by another version of skarvo-sprite";
    const ImageRecord* record = Find(image);
    if (record == nullptr) return "not converted before";
    // Compared word by word in order, so the same options in another order count as changed.
    if (*record->Options != options) return "settings changed";
    if (!(record->Stamp == *stamp)) return "image changed";
    // The stamp matches here, but for a racy record that does not show the content is the same.
    // Without a hash there is nothing to compare, so the image is converted; an image that cannot
    // be read gives no hash, which differs from the recorded one.
    if (record->Racy && (!record->Hash || ContentHashOf(InListFolder(prefix, image)) != record->Hash)) {
        return record->Hash ? "image changed"
                            : "changed too close to its last conversion to tell whether it changed again";
    }
    // Outputs must be as they were written: deleting or editing a single one converts the image
    // again.
    for (const OutputRecord& output : record->Outputs) {
        const std::optional<FileStamp> now = StampOf(InListFolder(prefix, output.Path));
        if (!now) return output.Path + " is missing";
        if (!(*now == output.Stamp)) return output.Path + " was changed since it was written";
    }
    return std::nullopt;
}

// Without write the file is neither created, locked nor changed, and a missing one leaves the
// state empty. With write it may still turn out read-only; notWritable_ then holds the reason and
// Append and Compact do nothing.
StateFile::StateFile(std::string path, uint64_t maxBytes, bool write) : path_(std::move(path)) {
    if (write) {
        OpenAndLock();
    } else {
        file_.Reset(::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    }
    struct stat status {};
    if (!file_.IsOpen() || ::fstat(file_.Get(), &status) != 0) return;
    if (!S_ISREG(status.st_mode)) {
        // Never read: a pipe could wait for ever.
        notWritable_ = "not a regular file";
        file_.Reset(-1);
        return;
    }
    if (static_cast<uint64_t>(status.st_size) > maxBytes) {
        // The shift turns bytes into MiB, rounded down: 67108864 gives 64. The state stays empty,
        // so a writing build starts the file over below.
        discarded_ = "larger than " + std::to_string(maxBytes >> 20) + " MiB: discarded, every image is converted";
    } else {
        std::string text = ReadText(static_cast<std::size_t>(status.st_size));
        // A line cut short by a crash is dropped, so that the next line appended starts a line of its own.
        const std::size_t end = text.rfind('\n');
        // "a\nbc" keeps its first two bytes; text without a newline keeps none. A build that only
        // reads shortens its copy, not the file, which another build may be writing just then.
        const std::size_t whole = end == std::string::npos ? 0 : end + 1;
        if (whole < text.size() && write && notWritable_.empty()) {
            if (::ftruncate(file_.Get(), static_cast<off_t>(whole)) != 0) Fail(path_, "cannot write");
        }
        text.resize(whole);
        state_ = BuildState::Parse(text);
    }
    if (!write || !notWritable_.empty()) return;
    numbers_ = state_.SettingsNumbers();
    // New sets are numbered on from the highest number read, so that they do not take one an
    // earlier line defines.
    for (const auto& [options, number] : numbers_) lastNumber_ = std::max(lastNumber_, number);
    // Only the file is emptied. state_ stays as parsed, so WhyConvert can still say that another
    // version converted the images.
    if (!state_.Usable()) Start();
}

// Returns with the lock held on the file that bears the name, or with no file open when it can be
// neither written nor read. A link in its place, or a file replaced between opening and locking,
// takes another round; the count keeps that from going on for ever.
void StateFile::OpenAndLock() {
    for (int attempt = 0;; ++attempt) {
        // Never through a link: a link in the state file's place is replaced.
        file_.Reset(::open(path_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
        if (!file_.IsOpen() && errno == ELOOP && attempt < 8) {
            if (::unlink(path_.c_str()) != 0 && errno != ENOENT) Fail(path_, "cannot replace the link");
            continue;
        }
        if (!file_.IsOpen()) {
            // A folder or file that may not be written: read what there is, record nothing.
            notWritable_ = std::strerror(errno);
            file_.Reset(::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (!file_.IsOpen()) return;
        }
        // LOCK_NB: a second build of the list fails at once instead of waiting for the first. A
        // file open for reading alone is locked too.
        if (::flock(file_.Get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK)
                throw StateLocked(path_, "another build of this list is running and holds this file");
            Fail(path_, "cannot lock");
        }
        // The lock holds only when the file is still the one named: a build
        // that finished meanwhile may have replaced it.
        struct stat opened {};
        struct stat named {};
        // lstat, as a link put in the file's place must not pass for the file it leads to. Device
        // and inode together identify a file, as an inode number is unique within one device
        // alone.
        if (::fstat(file_.Get(), &opened) == 0 && ::lstat(path_.c_str(), &named) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
            return;
        }
        if (attempt >= 8) throw StateLocked(path_, "another build of this list keeps replacing this file");
    }
}

// May return less than size when the file has become shorter since it was measured. Reads can come
// up short, so each goes on where the last one ended.
std::string StateFile::ReadText(std::size_t size) {
    std::string text(size, '\0');
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(file_.Get(), text.data() + got, size - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(path_, "cannot read");
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    return text;
}

// Writing needs no seek after the cut, as O_APPEND puts each write at the file's end. The numbers
// are forgotten along with their lines; otherwise Append would name sets the file no longer
// defines.
void StateFile::Start() {
    if (::ftruncate(file_.Get(), 0) != 0) Fail(path_, "cannot write");
    numbers_.clear();
    lastNumber_ = 0;
    WriteLine(HeaderLine());
}

void StateFile::WriteLine(const std::string& line) {
    written_ = true;
    // One write with O_APPEND: a crash leaves at most the last line cut short.
    const char* data = line.data();
    std::size_t size = line.size();
    // A write may take only part of the line, on a nearly full disk for one; the rest follows in
    // the next round.
    while (size > 0) {
        const ssize_t written = ::write(file_.Get(), data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) Fail(path_, "cannot write");
        if (written == 0) {
            // A write of nothing sets no errno, and trying again could loop for ever, so it is
            // reported as a full disk.
            errno = ENOSPC;
            Fail(path_, "cannot write");
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void StateFile::Append(const ImageRecord& record) {
    if (!file_.IsOpen() || !notWritable_.empty()) return;
    std::string text;
    // Known options keep their number. New ones get the next, so after 3 comes "settings 4", put
    // before the image line in the same write, as ParseLines drops an image whose number it has
    // not met yet.
    auto [it, added] = numbers_.try_emplace(*record.Options, lastNumber_ + 1);
    if (added) {
        lastNumber_ = it->second;
        text = SettingsLine(it->second, *record.Options);
    }
    text += ImageLine(record, it->second);
    WriteLine(text);
    ++appended_;
}

// Does nothing when this run wrote no line. The folder is synced as well, as a new file's name is
// an entry of the folder and could be lost in a crash even with its content on the disk.
void StateFile::Sync() {
    if (!written_) return;
    // EINVAL: a file system that keeps nothing to write out.
    if (::fdatasync(file_.Get()) != 0 && errno != EINVAL) Fail(path_, "cannot write");
    const std::string folder = std::filesystem::path(path_).parent_path().string();
    const FileDescriptor entries(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!entries.IsOpen() || (::fsync(entries.Get()) != 0 && errno != EINVAL)) {
        Fail(folder.empty() ? "." : folder, "cannot write the folder to the disk");
    }
}

// Rewrites the file with the live records alone, but only when that is worth it; until then the
// replaced lines stay and do no harm, as the last line of an image counts.
void StateFile::Compact(const std::vector<const ImageRecord*>& live, TemporaryFiles& temporaries) {
    if (!file_.IsOpen() || !notWritable_.empty()) return;
    // Once replaced lines are a quarter of the live ones: an up-to-date build reads every line.
    if (state_.Lines() + appended_ <= live.size() + live.size() / 4 + 32) return;
    std::string text = HeaderLine();
    std::map<std::vector<std::string>, int> numbers;
    for (const ImageRecord* record : live) {
        // Sets are numbered anew from 1, which drops those that no live record uses. The size is
        // taken before the insertion, so the first set gets 0 + 1.
        const auto [it, added] = numbers.try_emplace(*record->Options, static_cast<int>(numbers.size()) + 1);
        if (added) text += SettingsLine(it->second, *record->Options);
    }
    // All settings lines are in the text by now, so each number is defined before an image line
    // names it.
    for (const ImageRecord* record : live) text += ImageLine(*record, numbers.at(*record->Options));
    // The new file takes the name itself, also where a link was put meanwhile.
    struct stat status {};
    if (::lstat(path_.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) ::unlink(path_.c_str());
    OutputFile file(path_, {}, &temporaries);
    file.WriteAll(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    const TemporaryFiles::Pass naming(&temporaries);
    file.Commit();
}

}  // namespace skarvo::cli
