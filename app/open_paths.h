#pragma once

#include <QObject>

#include <string>
#include <vector>

namespace skarvo {

class TForm1;

// Where paths given to the window lead: a folder, and the files in it to
// select (none for a folder given on its own).
struct OpenRequest {
    std::string Folder;  // absolute, ending in "/"
    std::vector<std::string> Names;
};

// One folder, or files of one folder; a relative path is taken from the
// working folder. Throws skarvo::Error naming the path when a path does not
// lead to a folder or file, or when the paths are not of one folder.
OpenRequest RequestFor(const std::vector<std::string>& paths);

// Shows the folder in the tree and the list, and selects the named files
// that the list shows. Throws std::runtime_error naming the folder when it
// cannot be read.
void OpenInWindow(TForm1& form, const OpenRequest& request);

// Files and folders dropped on the window open as they would from the
// command line; nothing is taken while a batch runs.
class DropOpener : public QObject {
    Q_OBJECT

public:
    explicit DropOpener(TForm1& form);
    DropOpener(const DropOpener&) = delete;
    DropOpener& operator=(const DropOpener&) = delete;
    ~DropOpener() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TForm1& form_;
};

}  // namespace skarvo
