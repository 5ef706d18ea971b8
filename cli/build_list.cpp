#include "cli/build_list.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>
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
#include "output/sprite_c_writer.h"

namespace skarvo::cli {
namespace {

BuildListError ListError(const std::string& listName, int line, const std::string& reason) {
    return BuildListError(Printable(listName + ":" + std::to_string(line) + ": " + reason));
}

// The NUL bytes of UTF-16 text, found in its first bytes: beside every
// ASCII character, so all on one side and at least every other character.
bool HasUtf16Nuls(std::string_view text) {
    const std::string_view start = text.substr(0, std::min<std::size_t>(text.size(), 512) & ~std::size_t{1});
    std::size_t even = 0;
    std::size_t odd = 0;
    for (std::size_t i = 0; i < start.size(); i += 2) {
        even += start[i] == '\0' ? 1 : 0;
        odd += start[i + 1] == '\0' ? 1 : 0;
    }
    return (even == 0) != (odd == 0) && std::max(even, odd) * 4 >= start.size();
}

// A list is UTF-8 text: a NUL byte would cut a word short where it stands.
void CheckText(std::string_view text, const std::string& listName) {
    const std::size_t nul = text.find('\0');
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF") ||
        (nul != std::string_view::npos && HasUtf16Nuls(text))) {
        throw ListError(listName, 1, "the list is UTF-16 text; save it as UTF-8");
    }
    if (nul == std::string_view::npos) return;
    const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n');
    throw ListError(listName, static_cast<int>(line),
                    "a NUL byte: a build list is UTF-8 text, and no name or option holds one");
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

// A name with a number in it, as a frame's is: the text before the number
// and after it, or nothing when the name has no number of the form a frame's
// takes (decimal, without leading zeros). The number is the last run of
// digits, as nothing after a frame's number is a digit.
std::optional<std::string> NumberedFamily(std::string_view name) {
    const std::size_t last = name.find_last_of("0123456789");
    if (last == std::string_view::npos) return std::nullopt;
    std::size_t first = last;
    while (first > 0 && name[first - 1] >= '0' && name[first - 1] <= '9') --first;
    if (name[first] == '0' && first != last) return std::nullopt;
    // A NUL byte parts the two, as no name holds one.
    std::string family(name.substr(0, first));
    family += '\0';
    family += name.substr(last + 1);
    return family;
}

// An image of the list and its line, as an error names it.
struct Claimant {
    std::string Image;
    int Line = 0;
};

// Names that the images of a list claim, output paths or C names: each
// image its own, and a sheet the names of all its frames, which differ in
// the frame's number alone. A sheet and a file named as one of its frames
// clash whether or not the sheet has that many frames now.
class NameClaims {
public:
    // Without sheets, no name is a frame's.
    explicit NameClaims(bool sheets) : sheetsPossible_(sheets) {}

    struct Clash {
        std::string Name;
        const Claimant* Earlier;
    };

    // Claims name for the claimant, and for a sheet, given its first
    // frame's name, the names of all its frames. Returns the earlier claim
    // it clashes with, if any.
    std::optional<Clash> Claim(const std::string& name, const std::string* firstFrame, const Claimant& claimant) {
        if (const auto it = names_.find(name); it != names_.end()) return Clash{name, &it->second};
        if (firstFrame != nullptr) {
            std::string frames = *NumberedFamily(*firstFrame);
            if (const auto it = numbered_.find(frames); it != numbered_.end()) {
                return Clash{it->second.first, &it->second.second};
            }
            sheets_.try_emplace(std::move(frames), claimant);
        } else if (std::optional<std::string> family = sheetsPossible_ ? NumberedFamily(name) : std::nullopt) {
            if (const auto it = sheets_.find(*family); it != sheets_.end()) return Clash{name, &it->second};
            numbered_.try_emplace(std::move(*family), name, claimant);
        }
        names_.try_emplace(name, claimant);
        return std::nullopt;
    }

private:
    bool sheetsPossible_;
    std::unordered_map<std::string, Claimant> names_;
    std::unordered_map<std::string, Claimant> sheets_;  // by the family of their frames' names
    // The first name with a number of each family, of an image that is no sheet.
    std::unordered_map<std::string, std::pair<std::string, Claimant>> numbered_;
};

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
    CheckText(text, listName);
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
            struct Option {
                int Code;
                std::string Value;
                std::string Typed;
            };
            std::vector<Option> options;
            const std::vector<std::size_t> images = ReadOptionsAt(
                texts, BuildShortOptions, LongOptions.data(), [&](int code, const char* value, std::string_view typed) {
                    if (code == 'j' || code == 'h' || code >= FirstCommandOption) {
                        throw UsageError("option " + std::string(typed) +
                                         " is an option of the build command, not of a list line");
                    }
                    options.push_back({code, value != nullptr ? value : "", std::string(typed)});
                });
            ConversionSettings settings = images.empty() ? ConversionSettings{} : defaults;
            for (const Option& option : options) {
                ApplyConversionOption(option.Code, option.Value, settings, option.Typed);
            }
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
    // Frame names are told apart from other numbered names only where a sheet can claim them.
    const auto anySheet = [&](OutputFormat format) {
        return std::any_of(entries.begin(), entries.end(), [&](const ListEntry& entry) {
            return CutsFrames(entry.Settings) && FormatOf(entry.Settings) == format;
        });
    };
    NameClaims outputs(anySheet(OutputFormat::Binary));
    NameClaims cNames(anySheet(OutputFormat::C));
    for (std::size_t e = 0; e < entries.size(); ++e) {
        const ListEntry& entry = entries[e];
        const bool sheet = CutsFrames(entry.Settings);
        const OutputFormat format = FormatOf(entry.Settings);
        // path is normalised.
        const auto add = [&](std::string path) {
            const auto [seen, added] = lineOf.try_emplace(path, entry.Line);
            if (!added) {
                throw ListError(listName, entry.Line,
                                seen->second == entry.Line
                                    ? path + " is named twice"
                                    : path + " is named on line " + std::to_string(seen->second) + " as well");
            }
            const Claimant claimant{path, entry.Line};
            const auto clashed = [&](const std::string& what, const Claimant& earlier, const char* remedy) {
                return ListError(listName, entry.Line,
                                 path + " gives " + what + ", as does " + earlier.Image + " on line " +
                                     std::to_string(earlier.Line) + remedy);
            };
            // A C header's name is its source's with "h" for "c": they collide together.
            // A sheet in binary files writes one file per frame, the first one's its output.
            const std::string output = OutputPathFor(path, entry.Settings);
            const bool frameFiles = sheet && format == OutputFormat::Binary;
            if (const auto clash = outputs.Claim(output, frameFiles ? &output : nullptr, claimant)) {
                throw clashed(clash->Name, *clash->Earlier, "");
            }
            // C arrays and include guards are named after the label: two files
            // with the same names cannot be linked into one program.
            if (format == OutputFormat::C) {
                const std::string label = NameSprite(path, entry.Settings).LabelName;
                const std::string identifier = CIdentifier(label);
                const std::string firstFrame = CIdentifier(FrameLabel(label, 0));
                if (const auto clash = cNames.Claim(identifier, sheet ? &firstFrame : nullptr, claimant)) {
                    throw clashed("the C name " + clash->Name, *clash->Earlier, "; --name gives one of them another");
                }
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
            std::vector<const std::string*> matches;
            for (const std::string& name : folderFiles.Of(parts.Folder)) {
                if (::fnmatch(parts.Name.c_str(), name.c_str(), NameMatchFlags()) == 0) {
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
