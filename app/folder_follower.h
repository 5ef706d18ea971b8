#pragma once

#include <QObject>
#include <QShortcut>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>
#include <string>

#include "base/file_descriptor.h"

namespace skarvo {

class TForm1;

// Keeps the file list in step with its folder: files that appear, change or
// go show within a moment, and F5 reads the folder at once. The Sprite
// column follows the output options. Watched with inotify, which, unlike
// Qt's folder watch, also reports a file written in place, as image editors
// save. Where no watch can be had, F5 still works.
class FolderFollower : public QObject {
    Q_OBJECT

public:
    explicit FolderFollower(TForm1& form);
    FolderFollower(const FolderFollower&) = delete;
    FolderFollower& operator=(const FolderFollower&) = delete;
    ~FolderFollower() override;

    // Reads the folder again now.
    void Refresh();

private:
    void Watch(const std::string& folder);
    void ReadEvents();
    void FollowOptions();

    TForm1& form_;
    FileDescriptor inotify_;
    int watch_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    // A batch writes many files in a row: one read of the folder for them all.
    QTimer settle_;
    QShortcut refreshKey_;
};

}  // namespace skarvo
