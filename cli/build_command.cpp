#include <time.h>

#include <deque>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/failure_text.h"
#include "base/limits.h"
#include "base/text_format.h"
#include "cli/build_list.h"
#include "cli/build_options.h"
#include "cli/build_state.h"
#include "cli/commands.h"
#include "cli/convert_batch.h"
#include "cli/convert_options.h"
#include "cli/depfile.h"
#include "cli/folder_times.h"
#include "cli/signal_cleanup.h"
#include "cli/subcommand.h"
#include "cli/watch.h"
#include "job/output_paths.h"
#include "job/sprite_names.h"
#include "output/temporary_files.h"

namespace skarvo::cli {
namespace {

constexpr const char* BuildUsage =
    "Usage: skarvo-sprite build [OPTIONS] [LIST]\n"
    "\n"
    "Converts the images that a build list names, each with the options of its line,\n"
    "as convert would. Only images that changed, that have other options, or whose\n"
    "outputs are missing or changed since they were written are converted. LIST is\n"
    "sprites.list by default; each build records what it converted beside it, in\n"
    ".sprites.list.state, as each image finishes. Two builds of one list do not run\n"
    "at once: the second stops with a message.\n"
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
    "It is an error of the list when a pattern matches no file, an image is named\n"
    "twice, two images give the same output file (a sheet in binary files gives\n"
    "BASE_0.spr, BASE_1.spr and so on, however many frames it has now) or, as C\n"
    "source, the same C name, or the list holds a NUL byte or is not UTF-8 text.\n"
    "\n"
    "Options:\n"
    "  -j N, --jobs N     threads to use (default: number of cores), as for convert\n"
    "  --force            convert every image, changed or not\n"
    "  --dry-run          print what would be converted and why, and write nothing\n"
    "  --watch            after the build, keep watching the list and its images and\n"
    "                     convert what changes; Ctrl-C ends it\n"
    "  --depfile FILE     after the build, write FILE for make or ninja: a rule\n"
    "                     naming the outputs and the list, images and pattern\n"
    "                     folders they come from\n"
    "  --list-outputs     print every file the list would write, one per line, and\n"
    "                     convert nothing (a sheet in binary files: a file for each\n"
    "                     frame its image holds)\n"
    "  --print0           with --list-outputs: end each name with a NUL byte\n"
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
    std::string Depfile;
    bool ListOutputs = false;
    bool Print0 = false;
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
                case DepfileOption: options.Depfile = value; break;
                case ListOutputsOption: options.ListOutputs = true; break;
                case Print0Option: options.Print0 = true; break;
            }
        });
    if (lists.size() > 1) throw UsageError("one list at most, not " + std::to_string(lists.size()));
    if (!lists.empty()) options.List = lists.front();
    if (options.DryRun && options.Watch) throw UsageError("--dry-run and --watch do not go together");
    if (options.Print0 && !options.ListOutputs) throw UsageError("--print0 goes with --list-outputs only");
    for (const auto& [given, name] : {std::pair(options.DryRun, "--dry-run"), std::pair(options.Watch, "--watch"),
                                      std::pair(!options.Depfile.empty(), "--depfile")}) {
        if (given && options.ListOutputs)
            throw UsageError(std::string(name) + " and --list-outputs do not go together");
    }
    if (options.Watch && !options.Depfile.empty()) throw UsageError("--depfile and --watch do not go together");
    if (options.DryRun && !options.Depfile.empty()) throw UsageError("--depfile and --dry-run do not go together");
    return options;
}

void PrintLine(std::ostream& stream, const std::string& line) { stream << Printable(line) << "\n" << std::flush; }

// The list's folder, which its paths are relative to, as the start of a path.
std::string PrefixOf(const std::string& listPath) {
    return (std::filesystem::path(listPath).parent_path() / "").string();
}

// The folder of each pattern of the list, once each, as a path from here.
std::vector<std::string> PatternFolders(const std::string& prefix, const BuildList& list) {
    std::vector<std::string> folders;
    std::set<std::string> seen;
    const std::vector<NamePattern> patterns = NamePatterns(list.Entries);
    std::size_t at = 0;
    for (const ListEntry& entry : list.Entries) {
        for (const ShellWord& word : entry.Images) {
            const NamePattern& pattern = patterns[at++];
            if (!word.Wildcard) continue;
            std::string folder = std::filesystem::path(prefix + pattern.Folder + ".").lexically_normal().string();
            if (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();
            if (seen.insert(folder).second) folders.push_back(std::move(folder));
        }
    }
    return folders;
}

// One build of a list: converts the images that need it, prints a line for
// each, and records each in the state file as it finishes.
class Build {
public:
    // folderTimes, when given, are set back after the depfile is written.
    Build(const BuildOptions& options, const BuildList& list, const FolderTimes* folderTimes = nullptr)
        : options_(options),
          folderTimes_(folderTimes),
          list_(list),
          prefix_(PrefixOf(options.List)),
          statePath_(StatePathFor(options.List)),
          records_(list.Images.size()),
          stamps_(list.Images.size()),
          hashes_(list.Images.size()),
          outputs_(list.Images.size()) {
        for (const ListEntry& entry : list.Entries) {
            optionWords_.push_back(
                std::make_shared<const std::vector<std::string>>(ConversionOptionWords(entry.Settings)));
        }
    }

    int Run(bool force, bool sayUpToDate) {
        try {
            state_.emplace(statePath_, Limits{}.MaxBuildStateBytes, !options_.DryRun);
        } catch (const Error& error) {
            PrintLine(std::cerr, error.what());
            return ExitFailure;
        }
        if (!state_->Discarded().empty()) PrintLine(std::cerr, statePath_ + ": " + state_->Discarded());
        Plan(force);
        if (options_.DryRun) {
            for (std::size_t i = 0; i < work_.size(); ++i) PrintLine(std::cout, images_[i] + ": " + reasons_[i]);
            if (work_.empty()) PrintLine(std::cout, UpToDate());
            return ExitSuccess;
        }
        // Before the batch starts its threads, so that they inherit the blocked signals.
        TemporaryFiles temporaries;
        const SignalCleanup cleanup(temporaries);
        for (const std::size_t i : settled_) {
            ImageRecord& record = converted_.emplace_back(*records_[i]);
            record.Racy = false;
            record.Hash.reset();
            Record(i, record);
        }
        int status = ExitSuccess;
        if (work_.empty()) {
            if (sayUpToDate) PrintLine(std::cout, UpToDate());
        } else {
            status = ConvertBatch(
                images_, [&](std::size_t work) -> const ConversionSettings& { return SettingsOf(work); }, options_.Jobs,
                Limits{}, temporaries,
                [&](std::size_t work, const std::vector<std::string>& written) { return Converted(work, written); });
        }
        return WriteDepfileOf(SaveState(status, temporaries), temporaries);
    }

private:
    std::string FullPath(const ListImage& image) const { return InListFolder(prefix_, image.Path); }

    std::string UpToDate() const {
        const std::size_t count = list_.Images.size();
        return count == 1 ? "the 1 sprite is up to date" : "all " + std::to_string(count) + " sprites are up to date";
    }

    void Plan(bool force) {
        // Images stamped from here on may change again unseen within the file system's time granularity.
        ::clock_gettime(CLOCK_REALTIME, &planned_);
        const BuildState& state = state_->State();
        for (std::size_t i = 0; i < list_.Images.size(); ++i) {
            const ListImage& image = list_.Images[i];
            const std::string path = FullPath(image);
            stamps_[i] = StampOf(path);
            std::optional<std::string> reason =
                force ? std::optional<std::string>("--force")
                      : state.WhyConvert(image.Path, stamps_[i], *optionWords_[image.Entry], prefix_);
            if (!reason) {
                records_[i] = state.Find(image.Path);
                for (const OutputRecord& output : records_[i]->Outputs) {
                    outputs_[i].push_back(InListFolder(prefix_, output.Path));
                }
                // Found unchanged by its content: recorded clean once its stamp can tell again.
                if (records_[i]->Racy && !TooRecentToTell(*stamps_[i], planned_)) settled_.push_back(i);
                continue;
            }
            // Read before it is converted: a change after this shows in the content.
            if (!options_.DryRun && stamps_[i] && TooRecentToTell(*stamps_[i], planned_)) {
                hashes_[i] = ContentHashOf(path);
            }
            work_.push_back(i);
            images_.push_back(path);
            reasons_.push_back(std::move(*reason));
        }
    }

    const ConversionSettings& SettingsOf(std::size_t work) const {
        return list_.Entries[list_.Images[work_[work]].Entry].Settings;
    }

    // The line to print for a converted image; its record goes to the state
    // file at once, so that a build stopped later keeps it.
    std::string Converted(std::size_t work, const std::vector<std::string>& written) {
        std::string line = images_[work] + ": converted";
        const std::size_t i = work_[work];
        outputs_[i] = written;
        // An image that could not be read before is converted again next time.
        if (!stamps_[i]) return line;
        ImageRecord record;
        record.Image = list_.Images[i].Path;
        record.Stamp = *stamps_[i];
        record.Racy = TooRecentToTell(record.Stamp, planned_);
        record.Hash = hashes_[i];
        record.Options = optionWords_[list_.Images[i].Entry];
        for (const std::string& output : written) {
            const std::optional<FileStamp> stamp = StampOf(output);
            // Gone already: whoever removed it, the image is converted again next time.
            if (!stamp) return line;
            record.Outputs.push_back({output.starts_with(prefix_) ? output.substr(prefix_.size()) : output, *stamp});
        }
        convertedAny_ = true;
        Record(i, converted_.emplace_back(std::move(record)));
        return line;
    }

    // Keeps the record of the list's image i, and appends it to the state file.
    void Record(std::size_t i, const ImageRecord& record) {
        records_[i] = &record;
        if (!stateFailure_.empty()) return;
        try {
            state_->Append(record);
        } catch (...) {
            stateFailure_ = FailureText(statePath_, std::current_exception());
        }
    }

    std::vector<const ImageRecord*> Records() const {
        std::vector<const ImageRecord*> records;
        for (const ImageRecord* record : records_) {
            if (record != nullptr) records.push_back(record);
        }
        return records;
    }

    int SaveState(int status, TemporaryFiles& temporaries) {
        if (stateFailure_.empty() && convertedAny_ && !state_->NotWritable().empty()) {
            stateFailure_ = statePath_ + ": cannot be written: " + state_->NotWritable() +
                            "; the next build checks every image again";
        }
        if (stateFailure_.empty()) {
            try {
                // On the disk when the build returns, as its sprites are.
                state_->Sync();
                state_->Compact(Records(), temporaries);
                temporaries.SyncFolders();
            } catch (...) {
                stateFailure_ = FailureText(statePath_, std::current_exception());
            }
        }
        if (stateFailure_.empty()) return status;
        PrintLine(std::cerr, stateFailure_);
        return ExitFailure;
    }

    // The outputs as targets; as prerequisites the list, the images that are
    // there and the folder of each pattern, where an added image shows.
    int WriteDepfileOf(int status, TemporaryFiles& temporaries) const {
        if (options_.Depfile.empty()) return status;
        std::vector<std::string> targets;
        std::set<std::string> own{statePath_, options_.Depfile};
        for (const std::vector<std::string>& outputs : outputs_) {
            targets.insert(targets.end(), outputs.begin(), outputs.end());
            own.insert(outputs.begin(), outputs.end());
        }
        std::vector<std::string> prerequisites{options_.List};
        for (std::size_t i = 0; i < list_.Images.size(); ++i) {
            if (stamps_[i]) prerequisites.push_back(FullPath(list_.Images[i]));
        }
        for (const std::string& folder : PatternFolders(prefix_, list_)) prerequisites.push_back(folder);
        try {
            WriteDepfile(options_.Depfile, targets, prerequisites, temporaries);
        } catch (...) {
            PrintLine(std::cerr, FailureText(options_.Depfile, std::current_exception()));
            return ExitFailure;
        }
        if (folderTimes_ != nullptr) folderTimes_->Restore(own);
        return status;
    }

    const BuildOptions& options_;
    const FolderTimes* folderTimes_;
    const BuildList& list_;
    const std::string prefix_;
    const std::string statePath_;
    std::optional<StateFile> state_;
    timespec planned_{};
    std::vector<OptionWords> optionWords_;  // by entry
    // By image of the list: what the state file will hold (kept from the old
    // state, or one of converted_), and the stamp seen before converting.
    std::vector<const ImageRecord*> records_;
    std::deque<ImageRecord> converted_;
    bool convertedAny_ = false;  // records settled without converting need no message
    std::vector<std::optional<FileStamp>> stamps_;
    std::vector<std::optional<uint64_t>> hashes_;  // of images stamped too recently to tell
    std::vector<std::size_t> settled_;             // recorded racy, unchanged, and now clean
    // The images to convert: their places in the list, paths and reasons.
    std::vector<std::size_t> work_;
    std::vector<std::string> images_;
    std::vector<std::string> reasons_;
    std::string stateFailure_;                       // the first failure to record
    std::vector<std::vector<std::string>> outputs_;  // by image of the list: its files, when it has them now
};

// The list file and what its entries name, by folder.
std::vector<WatchedFolder> WatchedFolders(const std::string& listPath, const BuildList& list) {
    const std::filesystem::path folder = std::filesystem::path(listPath).parent_path();
    std::vector<WatchedFolder> folders{
        {folder.string(), {LiteralPattern(std::filesystem::path(listPath).filename().string())}}};
    for (NamePattern& name : NamePatterns(list.Entries)) {
        folders.push_back({(folder / name.Folder).string(), {std::move(name.Pattern)}});
    }
    return folders;
}

// Watches what the list names; folders left out at the system's limit of
// watches are reported when their number changes, not at every change.
void WatchList(FolderWatch& watch, const std::string& listPath, const BuildList& list, std::size_t& unwatched) {
    const std::size_t now = watch.Watch(WatchedFolders(listPath, list));
    if (now != 0 && now != unwatched) PrintLine(std::cerr, WatchLimitText(now));
    unwatched = now;
}

// Builds again whenever the list or an image it names changes, with the last
// list that read without error. An error in the list is reported once, not
// again at each change until the list is mended. Ends only by a signal.
int WatchAndBuild(const BuildOptions& options, BuildList list, FolderWatch& watch, std::size_t unwatched) {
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
        WatchList(watch, options.List, list, unwatched);
        Build(options, list).Run(false, false);
    }
}

// The folders a build writes to: its outputs' and its state file's.
std::set<std::string> WrittenFolders(const std::string& listPath, const BuildList& list) {
    const std::string prefix = PrefixOf(listPath);
    std::set<std::string> folders{std::filesystem::path(StatePathFor(listPath)).parent_path().string()};
    for (const ListImage& image : list.Images) {
        const std::string output = OutputPathFor(InListFolder(prefix, image.Path), list.Entries[image.Entry].Settings);
        folders.insert(std::filesystem::path(output).parent_path().string());
    }
    return folders;
}

// A build killed outright leaves its temporary files behind; the next build
// takes them away from every folder it writes to.
void RemoveOrphanedFiles(const std::set<std::string>& folders) {
    for (const std::string& folder : folders) RemoveOrphanedTemporaryFiles(folder.empty() ? "." : folder);
}

// Each file the list would write, ended by a line break or a NUL byte.
int ListOutputs(const BuildOptions& options, const BuildList& list) {
    const std::string prefix = PrefixOf(options.List);
    const char end = options.Print0 ? '\0' : '\n';
    int status = ExitSuccess;
    for (const ListImage& image : list.Images) {
        const std::string path = InListFolder(prefix, image.Path);
        try {
            for (const std::string& output : OutputPathsFor(path, list.Entries[image.Entry].Settings, Limits{})) {
                std::cout << output << end;
            }
        } catch (...) {
            std::cout << std::flush;
            PrintLine(std::cerr, FailureText(path, std::current_exception()));
            status = ExitFailure;
        }
    }
    return status;
}

int RunBuildList(const BuildOptions& options) {
    BuildList list;
    try {
        list = ReadBuildList(options.List);
    } catch (const BuildListError& error) {
        PrintLine(std::cerr, error.what());
        return ExitUsage;
    }
    if (options.ListOutputs) return ListOutputs(options, list);
    const std::set<std::string> folders = WrittenFolders(options.List, list);
    std::optional<FolderTimes> folderTimes;
    // Before this build's own files change them; a depfile's folder is written last.
    if (!options.Depfile.empty()) {
        std::set<std::string> seen = folders;
        seen.insert(std::filesystem::path(options.Depfile).parent_path().string());
        folderTimes.emplace(seen);
    }
    if (!options.DryRun) RemoveOrphanedFiles(folders);
    if (!options.Watch) return Build(options, list, folderTimes ? &*folderTimes : nullptr).Run(options.Force, true);
    std::optional<FolderWatch> watch;
    std::size_t unwatched = 0;
    try {
        // Before the first build, so that a change while it runs is seen.
        watch.emplace();
        WatchList(*watch, options.List, list, unwatched);
    } catch (const Error& error) {
        PrintLine(std::cerr, error.what());
        return ExitFailure;
    }
    Build(options, list).Run(options.Force, true);
    return WatchAndBuild(options, std::move(list), *watch, unwatched);
}

}  // namespace

int RunBuild(const std::vector<std::string>& args) {
    return RunSubcommand<BuildOptions>("build", BuildUsage, args, ParseBuildArguments, RunBuildList);
}

}  // namespace skarvo::cli
