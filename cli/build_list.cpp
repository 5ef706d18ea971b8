#include "cli/build_list.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "base/error.h"
#include "base/file_bytes.h"
#include "base/text_format.h"
#include "cli/build_options.h"
#include "cli/subcommand.h"
#include "conversion/check_settings.h"
#include "job/sprite_names.h"

namespace skarvo::cli {
namespace {

BuildListError ListError(const std::string& listName, int line, const std::string& reason) {
    return BuildListError(Printable(listName + ":" + std::to_string(line) + ": " + reason));
}

std::string Refused(int code) {
    if (code == 'j') return "option -j is an option of the build command, not of a list line";
    for (const option& entry : BuildLongOptions) {
        if (entry.val == code) {
            return "option --" + std::string(entry.name) + " is an option of the build command, not of a list line";
        }
    }
    return "option " + std::to_string(code) + " is not for a list line";
}

// A word as a folder and a name in it, each as written: the folder's text
// keeps its last slash, the name is an fnmatch pattern.
struct WordParts {
    std::string Folder;
    std::string Name;
    bool FolderWildcard = false;
};

bool HasWildcard(std::string_view pattern) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '\\')
            ++i;
        else if (pattern[i] == '*' || pattern[i] == '?' || pattern[i] == '[')
            return true;
    }
    return false;
}

// A slash is never escaped in the pattern, so the two last slashes are the same.
WordParts PartsOf(const ShellWord& word) {
    const std::size_t slash = word.Pattern.rfind('/');
    if (slash == std::string::npos) return {"", word.Pattern};
    return {word.Text.substr(0, word.Text.rfind('/') + 1), word.Pattern.substr(slash + 1),
            HasWildcard(std::string_view(word.Pattern).substr(0, slash))};
}

// The characters a pattern's matches start with.
std::string LiteralPrefix(std::string_view pattern) {
    std::string prefix;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '*' || pattern[i] == '?' || pattern[i] == '[') break;
        if (pattern[i] == '\\' && i + 1 < pattern.size()) ++i;
        prefix += pattern[i];
    }
    return prefix;
}

// The characters a pattern's matches end with, where that is simple to
// tell: after its last * or ?, when it has no [...] and no backslash.
std::string_view LiteralSuffix(std::string_view pattern) {
    if (pattern.find_first_of("[\\") != std::string_view::npos) return {};
    const std::size_t last = pattern.find_last_of("*?");
    return last == std::string_view::npos ? std::string_view{} : pattern.substr(last + 1);
}

// By hand: most names differ from a pattern within their first characters,
// and a call to memcmp costs more than comparing those.
bool BeginsWith(std::string_view name, std::string_view prefix) {
    if (name.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (name[i] != prefix[i]) return false;
    }
    return true;
}
bool EndsWith(std::string_view name, std::string_view suffix) {
    return name.size() >= suffix.size() && BeginsWith(name.substr(name.size() - suffix.size()), suffix);
}

struct CloseFolder {
    void operator()(DIR* folder) const { ::closedir(folder); }
};

// The regular files of each folder, each folder read once.
class FolderFiles {
public:
    explicit FolderFiles(std::filesystem::path base) : base_(std::move(base)) {}

    const std::vector<std::string>& Of(const std::string& folder) {
        const auto [it, added] = files_.try_emplace(folder);
        if (!added) return it->second;
        const std::string path = (folder.empty() && base_.empty() ? "." : base_ / folder).string();
        const std::unique_ptr<DIR, CloseFolder> open(::opendir(path.c_str()));
        if (!open) return it->second;
        while (const dirent* entry = ::readdir(open.get())) {
            // The type is in the entry on most file systems; a link is followed.
            struct stat status {};
            const bool regular =
                entry->d_type == DT_REG ||
                ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
                 ::fstatat(::dirfd(open.get()), entry->d_name, &status, 0) == 0 && S_ISREG(status.st_mode));
            if (regular) it->second.emplace_back(entry->d_name);
        }
        return it->second;
    }

private:
    std::filesystem::path base_;
    std::unordered_map<std::string, std::vector<std::string>> files_;
};

}  // namespace

int NameMatchFlags() { return FNM_PERIOD; }

std::vector<ListEntry> ParseBuildList(std::string_view text, const std::string& listName) {
    std::vector<ShellLine> lines;
    try {
        lines = SplitShellWords(text);
    } catch (const ShellSyntaxError& error) {
        throw ListError(listName, error.Line(), error.what());
    }
    static const std::vector<option> LongOptions = WithConversionOptions(BuildLongOptions);
    std::vector<ListEntry> entries;
    ConversionSettings defaults;
    for (ShellLine& line : lines) {
        std::vector<std::string> texts;
        for (const ShellWord& word : line.Words) texts.push_back(word.Text);
        try {
            // Collected first, as the line's images tell which settings they apply to.
            std::vector<std::pair<int, std::string>> options;
            const std::vector<std::size_t> images =
                ReadOptionsAt(texts, BuildShortOptions, LongOptions.data(), [&](int code, const char* value) {
                    if (code == 'j' || code == 'h' || code >= FirstCommandOption) throw UsageError(Refused(code));
                    options.emplace_back(code, value != nullptr ? value : "");
                });
            ConversionSettings settings = images.empty() ? ConversionSettings{} : defaults;
            for (const auto& [code, value] : options) ApplyConversionOption(code, value, settings);
            if (images.empty()) {
                defaults = std::move(settings);
                continue;
            }
            CheckSettings(settings);
            ListEntry& entry = entries.emplace_back();
            entry.Line = line.Number;
            entry.Settings = std::move(settings);
            for (const std::size_t at : images) {
                if (line.Words[at].Text.empty()) throw UsageError("an image name is empty");
                entry.Images.push_back(std::move(line.Words[at]));
            }
        } catch (const UsageError& error) {
            throw ListError(listName, line.Number, error.what());
        } catch (const SettingsError& error) {
            throw ListError(listName, line.Number, error.what());
        }
    }
    return entries;
}

std::vector<ListImage> ListImages(const std::vector<ListEntry>& entries, const std::filesystem::path& folder,
                                  const std::string& listName) {
    std::vector<ListImage> images;
    FolderFiles folderFiles(folder);
    std::unordered_map<std::string, int> lineOf;
    struct Maker {
        std::string Image;
        int Line;
    };
    std::unordered_map<std::string, Maker> makerOf;
    for (std::size_t e = 0; e < entries.size(); ++e) {
        const ListEntry& entry = entries[e];
        // path is normalised.
        const auto add = [&](std::string path) {
            const auto [seen, added] = lineOf.try_emplace(path, entry.Line);
            if (!added) {
                throw ListError(listName, entry.Line,
                                seen->second == entry.Line
                                    ? path + " is named twice"
                                    : path + " is named on line " + std::to_string(seen->second) + " as well");
            }
            // A C header's name is its source's with "h" for "c": they collide together.
            std::string output = OutputPathFor(path, entry.Settings);
            const auto [maker, first] = makerOf.try_emplace(output, Maker{path, entry.Line});
            if (!first) {
                throw ListError(listName, entry.Line,
                                path + " gives " + output + ", as does " + maker->second.Image + " on line " +
                                    std::to_string(maker->second.Line));
            }
            images.push_back({std::move(path), e});
        };
        for (const ShellWord& word : entry.Images) {
            if (!word.Wildcard) {
                add(std::filesystem::path(word.Text).lexically_normal().string());
                continue;
            }
            const WordParts parts = PartsOf(word);
            if (parts.FolderWildcard) {
                throw ListError(listName, entry.Line, word.Text + ": a pattern may only be in the file name");
            }
            // The folder normalised once for all its matches; a plain name does not change it.
            std::string folderPart = std::filesystem::path(parts.Folder + "x").lexically_normal().string();
            folderPart.pop_back();
            // Only the names that start and end as the pattern does go through fnmatch.
            const std::string prefix = LiteralPrefix(parts.Name);
            const std::string_view suffix = LiteralSuffix(parts.Name);
            std::vector<const std::string*> matches;
            for (const std::string& name : folderFiles.Of(parts.Folder)) {
                if (BeginsWith(name, prefix) && EndsWith(name, suffix) &&
                    ::fnmatch(parts.Name.c_str(), name.c_str(), NameMatchFlags()) == 0) {
                    matches.push_back(&name);
                }
            }
            if (matches.empty()) throw ListError(listName, entry.Line, word.Text + " matches no file");
            std::sort(matches.begin(), matches.end(), [](const auto* a, const auto* b) { return *a < *b; });
            for (const std::string* name : matches) add(folderPart + *name);
        }
    }
    return images;
}

BuildList ReadBuildList(const std::string& listPath) {
    std::string text;
    try {
        text = ReadTextFile(listPath);
    } catch (const Error& error) {
        throw BuildListError(Printable(error.what()));
    }
    // Some editors start UTF-8 text with a byte order mark.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    BuildList list;
    list.Entries = ParseBuildList(text, listPath);
    list.Images = ListImages(list.Entries, std::filesystem::path(listPath).parent_path(), listPath);
    return list;
}

std::vector<NamePattern> NamePatterns(const std::vector<ListEntry>& entries) {
    std::vector<NamePattern> patterns;
    for (const ListEntry& entry : entries) {
        for (const ShellWord& word : entry.Images) {
            WordParts parts = PartsOf(word);
            patterns.push_back({std::move(parts.Folder), std::move(parts.Name)});
        }
    }
    return patterns;
}

}  // namespace skarvo::cli
