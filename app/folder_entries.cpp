/*
 * Lists one folder without sorting it. Trouble with the folder itself throws and discards what was
 * read so far, while trouble with a single entry only leaves its size or time unset.
 */
#include "app/folder_entries.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace skarvo {

std::vector<FolderEntry> ReadFolderEntries(const std::string& folder) {
    namespace fs = std::filesystem;
    const auto fail = [&folder](const std::error_code& error) {
        return std::runtime_error(folder + ": " + error.message());
    };
    std::error_code error;
    // directory_iterator hands out entries in readdir's order.
    fs::directory_iterator it(fs::path(folder), error);
    if (error) {
        throw fail(error);
    }
    std::vector<FolderEntry> entries;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) {
            throw fail(error);
        }
        std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.') {
            continue;
        }
        // Kept apart from error, so that one bad entry does not end the listing: a dangling link
        // counts as a file without size or time. Each call sets it afresh, so a failed size does
        // not hide the time.
        std::error_code ignored;
        FolderEntry entry;
        // Follows symbolic links, so a link to a folder counts as a folder.
        entry.IsFolder = it->is_directory(ignored);
        if (!entry.IsFolder) {
            const std::uintmax_t size = it->file_size(ignored);
            if (!ignored) {
                entry.Size = size;
            }
            const fs::file_time_type modified = it->last_write_time(ignored);
            if (!ignored) {
                entry.Modified = modified;
            }
        }
        entry.Name = std::move(name);
        entries.push_back(std::move(entry));
    }
    // A failed increment makes the iterator equal to the end, which stops the loop before its own
    // check; without this one a half-read folder would pass as complete.
    if (error) {
        throw fail(error);
    }
    return entries;
}

}  // namespace skarvo
