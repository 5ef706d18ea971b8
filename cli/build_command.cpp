#include <deque>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/error.h"
#include "base/failure_text.h"
#include "base/text_format.h"
#include "cli/build_list.h"
#include "cli/build_options.h"
#include "cli/build_state.h"
#include "cli/commands.h"
#include "cli/convert_batch.h"
#include "cli/convert_options.h"
#include "cli/signal_cleanup.h"
#include "cli/subcommand.h"
#include "cli/watch.h"
#include "job/sprite_names.h"
#include "output/temporary_files.h"

namespace skarvo::cli {
namespace {

constexpr const char* BuildUsage =
    "Usage: skarvo-sprite build [OPTIONS] [LIST]\n"
    "\n"
    "Converts the images that a build list names, each with the options of its line,\n"
    "as convert would. Only images whose outputs are missing, older than the image,\n"
    "or made with other options are converted. LIST is sprites.list by default; each\n"
    "build records what it converted beside it, in .sprites.list.state.\n"
    "\n"
    "A list has one entry per line: images (paths relative to the list's folder;\n"
    "*, ? and [...] match file names) with convert's options before or after them.\n"
    "A line of options alone sets the defaults for the lines after it. Words are\n"
    "quoted as in the shell; # starts a comment. For example:\n"
    "\n"
    "    --mode 16 --mask bitmask\n"
    "    pointer.png --x-origin 7 --y-origin 0\n"
    "    enemies/*.png --frames 16x16 --format asm\n"
    "\n"
    "Options:\n"
    "  -j N, --jobs N     threads to use (default: number of cores), as for convert\n"
    "  --force            convert every image, changed or not\n"
    "  --dry-run          print what would be converted and why, and write nothing\n"
    "  --watch            after the build, keep watching the list and its images and\n"
    "                     convert what changes; Ctrl-C ends it\n"
    "  --help             show this help\n"
    "\n"
    "Exit status: 0 when every image converted or was up to date, 1 when any failed\n"
    "(each failure is printed and the others still convert), 2 for a usage error or\n"
    "an error in the list, which is printed as LIST:LINE: reason (nothing is converted).\n";

struct BuildOptions {
    std::string List = "sprites.list";
    unsigned Jobs = DefaultJobs();
    bool Force = false;
    bool DryRun = false;
    bool Watch = false;
    bool Help = false;
};

BuildOptions ParseBuildArguments(const std::vector<std::string>& args) {
    static const std::vector<option> LongOptions = [] {
        std::vector<option> table(std::begin(BuildLongOptions), std::end(BuildLongOptions));
        table.push_back({nullptr, 0, nullptr, 0});
        return table;
    }();
    BuildOptions options;
    const std::vector<std::string> lists =
        ReadOptions(args, BuildShortOptions, LongOptions.data(), [&](int code, const char* value) {
            switch (code) {
                case 'h': options.Help = true; break;
                case 'j': options.Jobs = ParseJobs(value); break;
                case ForceOption: options.Force = true; break;
                case DryRunOption: options.DryRun = true; break;
                case WatchOption: options.Watch = true; break;
            }
        });
    if (lists.size() > 1) throw UsageError("one list at most, not " + std::to_string(lists.size()));
    if (!lists.empty()) options.List = lists.front();
    if (options.DryRun && options.Watch) throw UsageError("--dry-run and --watch do not go together");
    return options;
}

void PrintLine(std::ostream& stream, const std::string& line) { stream << Printable(line) << "\n" << std::flush; }

// The list's folder, which its paths are relative to, as the start of a path.
std::string PrefixOf(const std::string& listPath) {
    return (std::filesystem::path(listPath).parent_path() / "").string();
}

// One build of a list: converts the images that need it, prints a line for
// each, and records them in the state file.
class Build {
public:
    Build(const BuildOptions& options, const BuildList& list)
        : options_(options),
          list_(list),
          prefix_(PrefixOf(options.List)),
          statePath_(StatePathFor(options.List)),
          state_(BuildState::Read(statePath_)),
          records_(list.Images.size()),
          stamps_(list.Images.size()) {
        for (const ListEntry& entry : list.Entries) {
            optionWords_.push_back(
                std::make_shared<const std::vector<std::string>>(ConversionOptionWords(entry.Settings)));
        }
    }

    int Run(bool force, bool sayUpToDate) {
        Plan(force);
        if (options_.DryRun) {
            for (std::size_t i = 0; i < work_.size(); ++i) PrintLine(std::cout, images_[i] + ": " + reasons_[i]);
            if (work_.empty()) PrintLine(std::cout, UpToDate());
            return ExitSuccess;
        }
        if (work_.empty()) {
            if (sayUpToDate) PrintLine(std::cout, UpToDate());
            // Every record still stands; only records of images no longer listed would go.
            if (state_.Count() == list_.Images.size()) return ExitSuccess;
            TemporaryFiles temporaries;
            const SignalCleanup cleanup(temporaries);
            return SaveState(ExitSuccess, temporaries);
        }
        // Before the batch starts its threads, so that they inherit the blocked signals.
        TemporaryFiles temporaries;
        const SignalCleanup cleanup(temporaries);
        const int status = ConvertBatch(
            images_, [&](const std::string& image) -> const ConversionSettings& { return SettingsOf(image); },
            options_.Jobs, temporaries,
            [&](const std::string& image, const std::vector<std::string>& written) {
                return Converted(image, written);
            });
        return SaveState(status, temporaries);
    }

private:
    std::string FullPath(const ListImage& image) const { return InListFolder(prefix_, image.Path); }

    std::string UpToDate() const {
        const std::size_t count = list_.Images.size();
        return count == 1 ? "the 1 sprite is up to date" : "all " + std::to_string(count) + " sprites are up to date";
    }

    void Plan(bool force) {
        for (std::size_t i = 0; i < list_.Images.size(); ++i) {
            const ListImage& image = list_.Images[i];
            const std::string path = FullPath(image);
            stamps_[i] = StampOf(path);
            std::optional<std::string> reason =
                force ? std::optional<std::string>("--force")
                      : state_.WhyConvert(image.Path, stamps_[i], *optionWords_[image.Entry], prefix_);
            if (!reason) {
                records_[i] = state_.Find(image.Path);
                continue;
            }
            workOf_.emplace(path, work_.size());
            work_.push_back(i);
            images_.push_back(path);
            reasons_.push_back(std::move(*reason));
        }
    }

    const ConversionSettings& SettingsOf(const std::string& image) const {
        return list_.Entries[list_.Images[work_[workOf_.at(image)]].Entry].Settings;
    }

    // The line to print for a converted image.
    std::string Converted(const std::string& image, const std::vector<std::string>& written) {
        std::string line = image + ": converted";
        const std::size_t i = work_[workOf_.at(image)];
        const std::scoped_lock lock(mutex_);
        // An image that could not be read before is converted again next time.
        if (!stamps_[i]) return line;
        ImageRecord& record = converted_.emplace_back();
        records_[i] = &record;
        record.Image = list_.Images[i].Path;
        record.Stamp = *stamps_[i];
        record.Options = optionWords_[list_.Images[i].Entry];
        for (const std::string& output : written) {
            record.Outputs.push_back(output.starts_with(prefix_) ? output.substr(prefix_.size()) : output);
        }
        return line;
    }

    std::vector<const ImageRecord*> Records() const {
        std::vector<const ImageRecord*> records;
        for (const ImageRecord* record : records_) {
            if (record != nullptr) records.push_back(record);
        }
        return records;
    }

    int SaveState(int status, TemporaryFiles& temporaries) const {
        const std::string text = StateText(Records());
        if (text == state_.Text()) return status;
        try {
            WriteState(statePath_, text, temporaries);
            temporaries.SyncFolders();
        } catch (...) {
            PrintLine(std::cerr, FailureText(statePath_, std::current_exception()));
            return ExitFailure;
        }
        return status;
    }

    const BuildOptions& options_;
    const BuildList& list_;
    const std::string prefix_;
    const std::string statePath_;
    const BuildState state_;
    std::vector<OptionWords> optionWords_;  // by entry
    // By image of the list: what the state file will hold (kept from the old
    // state, or one of converted_), and the stamp seen before converting.
    std::vector<const ImageRecord*> records_;
    std::deque<ImageRecord> converted_;
    std::vector<std::optional<FileStamp>> stamps_;
    // The images to convert: their places in the list, paths and reasons.
    std::vector<std::size_t> work_;
    std::vector<std::string> images_;
    std::vector<std::string> reasons_;
    std::unordered_map<std::string, std::size_t> workOf_;
    std::mutex mutex_;
};

// The list file and what its entries name, by folder.
std::vector<WatchedFolder> WatchedFolders(const std::string& listPath, const BuildList& list) {
    const std::filesystem::path folder = std::filesystem::path(listPath).parent_path();
    std::string listName;
    for (const char c : std::filesystem::path(listPath).filename().string()) {
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') listName += '\\';
        listName += c;
    }
    std::vector<WatchedFolder> folders{{folder.string(), {listName}}};
    for (NamePattern& name : NamePatterns(list.Entries)) {
        folders.push_back({(folder / name.Folder).string(), {std::move(name.Pattern)}});
    }
    return folders;
}

// Builds again whenever the list or an image it names changes, with the last
// list that read without error. An error in the list is reported once, not
// again at each change until the list is mended. Ends only by a signal.
int WatchAndBuild(const BuildOptions& options, BuildList list, FolderWatch& watch) {
    std::string reported;
    for (;;) {
        watch.WaitForChanges();
        try {
            list = ReadBuildList(options.List);
            reported.clear();
        } catch (const BuildListError& error) {
            if (error.what() != reported) PrintLine(std::cerr, error.what());
            reported = error.what();
        }
        watch.Watch(WatchedFolders(options.List, list));
        Build(options, list).Run(false, false);
    }
}

// A build killed outright leaves its temporary files behind; the next build
// takes them away from every folder it writes to, the state file's included.
void RemoveOrphanedFiles(const std::string& listPath, const BuildList& list) {
    const std::string prefix = PrefixOf(listPath);
    std::set<std::string> folders{std::filesystem::path(StatePathFor(listPath)).parent_path().string()};
    for (const ListImage& image : list.Images) {
        const std::string output = OutputPathFor(InListFolder(prefix, image.Path), list.Entries[image.Entry].Settings);
        folders.insert(std::filesystem::path(output).parent_path().string());
    }
    for (const std::string& folder : folders) RemoveOrphanedTemporaryFiles(folder.empty() ? "." : folder);
}

int RunBuildList(const BuildOptions& options) {
    BuildList list;
    try {
        list = ReadBuildList(options.List);
    } catch (const BuildListError& error) {
        PrintLine(std::cerr, error.what());
        return ExitUsage;
    }
    if (!options.DryRun) RemoveOrphanedFiles(options.List, list);
    if (!options.Watch) return Build(options, list).Run(options.Force, true);
    std::optional<FolderWatch> watch;
    try {
        // Before the first build, so that a change while it runs is seen.
        watch.emplace();
        watch->Watch(WatchedFolders(options.List, list));
    } catch (const Error& error) {
        PrintLine(std::cerr, error.what());
        return ExitFailure;
    }
    Build(options, list).Run(options.Force, true);
    return WatchAndBuild(options, std::move(list), *watch);
}

}  // namespace

int RunBuild(const std::vector<std::string>& args) {
    return RunSubcommand<BuildOptions>("build", BuildUsage, args, ParseBuildArguments, RunBuildList);
}

}  // namespace skarvo::cli
