#include "cli/build_state.h"

#include <charconv>
#include <cstdio>
#include <system_error>

#include "base/error.h"
#include "base/read_whole_file.h"
#include "base/version.h"
#include "cli/shell_words.h"
#include "output/output_file.h"

namespace skarvo::cli {
namespace {

constexpr const char* StateHeader =
    "# skarvo-sprite build state: one line per output file - the output, the image\n"
    "# it was made from, that image's size in bytes and modification time, and the\n"
    "# options it was converted with. Paths are relative to the list's folder.\n"
    "# Deleting this file makes the next build convert everything.\n";

constexpr std::string_view ProgramWord = "skarvo-sprite";

bool ParseNumber(std::string_view text, auto& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

std::string TimeText(const timespec& time) {
    char nanoseconds[16];
    std::snprintf(nanoseconds, sizeof nanoseconds, "%09ld", static_cast<long>(time.tv_nsec));
    return std::to_string(time.tv_sec) + "." + nanoseconds;
}

bool ParseTime(std::string_view text, timespec& time) {
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos || text.size() - dot != 10) return false;
    long long seconds = 0;
    long nanoseconds = 0;
    if (!ParseNumber(text.substr(0, dot), seconds) || !ParseNumber(text.substr(dot + 1), nanoseconds)) return false;
    time.tv_sec = static_cast<time_t>(seconds);
    time.tv_nsec = nanoseconds;
    return true;
}

bool Older(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return FileStamp{static_cast<uint64_t>(status.st_size), status.st_mtim};
}

std::string StatePathFor(const std::string& listPath) {
    const std::filesystem::path list(listPath);
    std::string name = ".";
    name += list.filename().string();
    name += ".state";
    return (list.parent_path() / name).string();
}

BuildState BuildState::Read(const std::string& statePath) {
    BuildState state;
    std::vector<ShellLine> lines;
    try {
        const FileBytes bytes = ReadWholeFile(statePath);
        state.text_.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        lines = SplitShellWords(state.text_);
    } catch (const Error&) {
        return state;  // none yet, or unreadable: everything is converted
    } catch (const ShellSyntaxError&) {
        return state;
    }
    if (lines.empty() || lines.front().Words.size() != 2 || lines.front().Words[0].Text != ProgramWord) return state;
    state.foreign_ = lines.front().Words[1].Text != Version;
    if (state.foreign_) return state;
    // Records that contradict each other are dropped: their images are converted again.
    std::unordered_map<std::string, bool> contradicted;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<ShellWord>& words = lines[i].Words;
        ImageRecord record;
        if (words.size() < 4 || !ParseNumber(words[2].Text, record.Stamp.Size) ||
            !ParseTime(words[3].Text, record.Stamp.Modified)) {
            continue;
        }
        record.Image = words[1].Text;
        for (std::size_t w = 4; w < words.size(); ++w) record.Options.push_back(words[w].Text);
        const auto [it, added] = state.records_.try_emplace(record.Image, record);
        if (!added && (!(it->second.Stamp == record.Stamp) || it->second.Options != record.Options)) {
            contradicted[record.Image] = true;
        }
        it->second.Outputs.push_back(words[0].Text);
    }
    for (const auto& [image, yes] : contradicted) state.records_.erase(image);
    return state;
}

const ImageRecord* BuildState::Find(const std::string& image) const {
    const auto it = records_.find(image);
    return it == records_.end() ? nullptr : &it->second;
}

std::optional<std::string> BuildState::WhyConvert(const std::string& image, const std::optional<FileStamp>& stamp,
                                                  const std::vector<std::string>& options,
                                                  const std::filesystem::path& folder) const {
    if (!stamp) return "cannot be read";
    if (foreign_) return "converted by another version of skarvo-sprite";
    const ImageRecord* record = Find(image);
    if (record == nullptr) return "not converted before";
    if (record->Options != options) return "settings changed";
    if (!(record->Stamp == *stamp)) return "image changed";
    for (const std::string& output : record->Outputs) {
        const std::optional<FileStamp> written = StampOf((folder / output).string());
        if (!written) return output + " is missing";
        if (Older(written->Modified, stamp->Modified)) return output + " is older than the image";
    }
    return std::nullopt;
}

std::string StateText(const std::vector<ImageRecord>& records) {
    std::string text = StateHeader;
    text += ProgramWord;
    text += ' ';
    text += QuoteShellWord(Version);
    text += '\n';
    for (const ImageRecord& record : records) {
        // Appended word by word: GCC 12 warns wrongly about " " + a temporary string.
        std::string rest;
        for (const std::string& word :
             {QuoteShellWord(record.Image), std::to_string(record.Stamp.Size), TimeText(record.Stamp.Modified)}) {
            rest += ' ';
            rest += word;
        }
        for (const std::string& option : record.Options) {
            rest += ' ';
            rest += QuoteShellWord(option);
        }
        for (const std::string& output : record.Outputs) text += QuoteShellWord(output) + rest + "\n";
    }
    return text;
}

void WriteState(const std::string& statePath, const std::string& text) {
    OutputFile file(statePath);
    file.WriteAll(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    file.Commit();
}

}  // namespace skarvo::cli
