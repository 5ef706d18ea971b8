#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/shell_words.h"
#include "conversion/conversion_settings.h"

namespace skarvo::cli {

// A fault of a build list, as "LIST:LINE: what is wrong"; nothing is built.
class BuildListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A line of a build list that names images, with the settings they are
// converted with: the defaults line in force, then the line's own options.
struct ListEntry {
    int Line = 0;
    ConversionSettings Settings;
    std::vector<ShellWord> Images;  // names and patterns, relative to the list's folder
};

// Reads a build list: convert's options and image names, split into words
// as a shell would. A line of options alone is a defaults line, whose
// options replace the defaults for the lines after it; a line that names
// images is an entry. The build command's own options are refused. listName
// names the list in errors. Throws BuildListError.
std::vector<ListEntry> ParseBuildList(std::string_view text, const std::string& listName);

// One image of a list.
struct ListImage {
    std::string Path;   // relative to the list's folder, normalised
    std::size_t Entry;  // the entry that names it
};

// The entries of a list and the images they name, in order: a pattern's
// matches sorted by name.
struct BuildList {
    std::vector<ListEntry> Entries;
    std::vector<ListImage> Images;
};

// Matches the entries' patterns against the files of their folders, relative
// to `folder`. A pattern that matches nothing, an image named twice, and two
// images that give the same output file are errors of the list. Throws
// BuildListError.
std::vector<ListImage> ListImages(const std::vector<ListEntry>& entries, const std::filesystem::path& folder,
                                  const std::string& listName);

// Reads the list file at listPath, with its images. Throws BuildListError.
BuildList ReadBuildList(const std::string& listPath);

// The names that an entry's words stand for, as a folder relative to the
// list's folder and an fnmatch pattern for file names in it.
struct NamePattern {
    std::string Folder;
    std::string Pattern;
};
std::vector<NamePattern> NamePatterns(const std::vector<ListEntry>& entries);

// fnmatch's flags for matching a file name as a shell does.
int NameMatchFlags();

}  // namespace skarvo::cli
