#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace skarvo {

struct FolderEntry {
    std::string Name;
    bool IsFolder = false;
    std::optional<std::uintmax_t> Size;                       // of a file, when it can be read
    std::optional<std::filesystem::file_time_type> Modified;  // of a file, likewise
};

// The entries of a folder in the order the file system enumerates them,
// unsorted, without ".", ".." and hidden entries. Throws std::runtime_error
// naming the folder when it cannot be read.
std::vector<FolderEntry> ReadFolderEntries(const std::string& folder);

}  // namespace skarvo
