/*
 * Turns paths into one folder with file names, and shows that in the window. RequestFor checks the
 * paths against the disk without touching the window; OpenInWindow then moves the tree and the
 * list to the folder and selects the files. DropOpener filters the form's drag and drop events and
 * sends dropped paths through the same two steps. Folders are compared as text throughout, which
 * relies on their ending in a slash.
 */
#include "app/open_paths.h"

#include <QDropEvent>
#include <QFile>
#include <QItemSelection>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "app/Main.h"
#include "base/error.h"

namespace skarvo {
namespace {

// Leaves out URLs that are not local files, so a drag of web links alone gives an empty list,
// which eventFilter ignores.
std::vector<std::string> DroppedPaths(const QMimeData* data) {
    std::vector<std::string> paths;
    if (data == nullptr || !data->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
        }
    }
    return paths;
}

// The root "/" already ends in a slash and gets no second one.
std::string AsFolder(const std::filesystem::path& path) {
    std::string folder = path.string();
    if (!folder.ends_with('/')) {
        folder += '/';
    }
    return folder;
}

}  // namespace

OpenRequest RequestFor(const std::vector<std::string>& paths) {
    namespace fs = std::filesystem;
    OpenRequest request;
    for (const std::string& given : paths) {
        std::error_code error;
        // Lexically: a folder reached through a link keeps the path the user knows.
        const fs::path path = fs::absolute(fs::path(given), error).lexically_normal();
        const fs::file_status status = fs::status(path, error);
        if (error || !fs::exists(status)) {
            throw Error(given, "no such file or folder");
        }
        if (fs::is_directory(status)) {
            if (paths.size() > 1) {
                throw Error(given, "a folder opens on its own, without other files or folders");
            }
            request.Folder = AsFolder(path);
            return request;
        }
        const std::string folder = AsFolder(path.parent_path());
        // Folder stays empty until the first file sets it. /p/a.png and /p/sub/../b.png both come
        // to /p/ and pass; /q/c.png after them throws.
        if (!request.Folder.empty() && folder != request.Folder) {
            throw Error(given, "not in the folder of " + paths.front() + "; the files must be in one folder");
        }
        request.Folder = folder;
        request.Names.push_back(path.filename().string());
    }
    return request;
}

void OpenInWindow(TForm1& form, const OpenRequest& request) {
    if (!form.DirTree.ShowFolder(request.Folder)) {
        // Inside a hidden folder, which the tree leaves out: the list can still show it.
        form.Files.SetFolder(request.Folder);
    }
    // Asks the list itself, since a node selected in the tree does not prove that the list reached
    // the folder.
    if (form.Files.Folder() != request.Folder) {
        throw std::runtime_error(request.Folder + ": the folder cannot be read");
    }
    // One change of the selection, so that the preview decodes one picture.
    QItemSelection selection;
    QTreeWidgetItem* last = nullptr;
    for (int row = 0; row < form.Files.topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = form.Files.topLevelItem(row);
        const std::string path = form.Files.PathOf(item);
        if (std::find(request.Names.begin(), request.Names.end(), path.substr(path.rfind('/') + 1)) !=
            request.Names.end()) {
            const QModelIndex index = form.Files.indexFromItem(item);
            selection.select(index, index);
            last = item;
        }
    }
    // Replaces the old selection; for a request without names, or with none that the list shows,
    // it just clears it.
    form.Files.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (last != nullptr) {
        // The last match in list order becomes current; NoUpdate keeps this from altering the
        // selection just made.
        form.Files.selectionModel()->setCurrentIndex(form.Files.indexFromItem(last), QItemSelectionModel::NoUpdate);
        form.Files.scrollToItem(last);
    }
}

DropOpener::DropOpener(TForm1& form) : form_(form) {
    form_.setAcceptDrops(true);
    form_.installEventFilter(this);
}

// Uses the form, which must therefore outlive this object.
DropOpener::~DropOpener() { form_.removeEventFilter(this); }

bool DropOpener::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched != &form_ || (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)) {
        return QObject::eventFilter(watched, event);
    }
    auto* drop = static_cast<QDropEvent*>(event);
    const std::vector<std::string> paths = DroppedPaths(drop->mimeData());
    // Tested for each event, so a batch that starts during a drag still blocks the drop. Whether
    // the paths exist and share a folder is found out only at the drop.
    if (paths.empty() || form_.BatchRunning()) {
        drop->ignore();
        return true;
    }
    drop->acceptProposedAction();
    if (type == QEvent::Drop) {
        try {
            OpenInWindow(form_, RequestFor(paths));
        } catch (const Error&) {
            // Files of several folders, or gone since the drag began: the window stays as it was.
            drop->ignore();
        }
    }
    return true;
}

}  // namespace skarvo
