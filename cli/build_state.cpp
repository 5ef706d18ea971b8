#include "cli/build_state.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <system_error>

#include "base/error.h"
#include "base/file_bytes.h"
#include "base/version.h"
#include "cli/shell_words.h"
#include "output/output_file.h"

namespace skarvo::cli {
namespace {

constexpr const char* StateHeader =
    "# skarvo-sprite build state. Each set of options is named once:\n"
    "#   settings NUMBER OPTIONS...\n"
    "# then each output file: the image it was made from, that image's size in\n"
    "# bytes and modification time, and the number of the options it was made with:\n"
    "#   output OUTPUT IMAGE SIZE SECONDS.NANOSECONDS NUMBER\n"
    "# Paths are relative to the list's folder. Deleting this file makes the next\n"
    "# build convert everything.\n";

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
    try {
        state.text_ = ReadTextFile(statePath);
        state.ReadRecords();
    } catch (const Error&) {
        // None yet, or unreadable: everything is converted.
    } catch (const ShellSyntaxError&) {
        state.records_.clear();
    }
    return state;
}

void BuildState::ReadRecords() {
    ShellLineReader reader(text_, false);
    if (!reader.Next()) return;
    const std::span<ShellWord> header = reader.Words();
    if (header.size() != 2 || header[0].Text != ProgramWord) return;
    foreign_ = header[1].Text != Version;
    if (foreign_) return;
    std::unordered_map<std::string, OptionWords> settings;
    // Records that contradict each other are dropped: their images are converted again.
    std::unordered_map<std::string, bool> contradicted;
    while (reader.Next()) {
        const std::span<ShellWord> words = reader.Words();
        if (words[0].Text == "settings" && words.size() >= 2) {
            auto options = std::make_shared<std::vector<std::string>>();
            for (std::size_t w = 2; w < words.size(); ++w) options->push_back(words[w].Text);
            settings[words[1].Text] = std::move(options);
            continue;
        }
        FileStamp stamp;
        if (words[0].Text != "output" || words.size() != 6 || !ParseNumber(words[3].Text, stamp.Size) ||
            !ParseTime(words[4].Text, stamp.Modified)) {
            continue;
        }
        const auto known = settings.find(words[5].Text);
        if (known == settings.end()) continue;
        const OptionWords& options = known->second;
        const auto [it, added] = records_.try_emplace(words[2].Text);
        ImageRecord& record = it->second;
        if (added) {
            record.Image = words[2].Text;
            record.Stamp = stamp;
            record.Options = options;
        } else if (!(record.Stamp == stamp) || *record.Options != *options) {
            contradicted[record.Image] = true;
        }
        record.Outputs.push_back(words[1].Text);
    }
    for (const auto& [image, yes] : contradicted) records_.erase(image);
}

const ImageRecord* BuildState::Find(const std::string& image) const {
    const auto it = records_.find(image);
    return it == records_.end() ? nullptr : &it->second;
}

std::optional<std::string> BuildState::WhyConvert(const std::string& image, const std::optional<FileStamp>& stamp,
                                                  const std::vector<std::string>& options,
                                                  const std::string& prefix) const {
    if (!stamp) return "cannot be read";
    if (foreign_) return "converted by another version of skarvo-sprite";
    const ImageRecord* record = Find(image);
    if (record == nullptr) return "not converted before";
    if (*record->Options != options) return "settings changed";
    if (!(record->Stamp == *stamp)) return "image changed";
    for (const std::string& output : record->Outputs) {
        const std::optional<FileStamp> written = StampOf(InListFolder(prefix, output));
        if (!written) return output + " is missing";
        if (Older(written->Modified, stamp->Modified)) return output + " is older than the image";
    }
    return std::nullopt;
}

std::string StateText(const std::vector<const ImageRecord*>& records) {
    std::string text = StateHeader;
    text += ProgramWord;
    text += ' ';
    text += QuoteShellWord(Version);
    text += '\n';
    // Appended word by word: GCC 12 warns wrongly about " " + a temporary string.
    const auto add = [&text](const std::string& word) {
        text += ' ';
        text += word;
    };
    std::map<std::vector<std::string>, std::string> numbers;
    for (const ImageRecord* record : records) {
        const auto [it, added] = numbers.try_emplace(*record->Options, std::to_string(numbers.size() + 1));
        if (!added) continue;
        text += "settings";
        add(it->second);
        for (const std::string& option : *record->Options) add(QuoteShellWord(option));
        text += '\n';
    }
    for (const ImageRecord* record : records) {
        const std::string image = QuoteShellWord(record->Image);
        for (const std::string& output : record->Outputs) {
            text += "output";
            for (const std::string& word : {QuoteShellWord(output), image, std::to_string(record->Stamp.Size),
                                            TimeText(record->Stamp.Modified), numbers.at(*record->Options)}) {
                add(word);
            }
            text += '\n';
        }
    }
    return text;
}

void WriteState(const std::string& statePath, const std::string& text, TemporaryFiles& temporaries) {
    OutputFile file(statePath, {}, &temporaries);
    file.WriteAll(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    const TemporaryFiles::Pass naming(&temporaries);
    file.Commit();
}

}  // namespace skarvo::cli
