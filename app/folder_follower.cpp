#include "app/folder_follower.h"

#include <sys/inotify.h>

#include <array>
#include <exception>

#include "app/Main.h"

namespace skarvo {
namespace {

// Long enough to gather a batch's files into one read, short enough to feel at once.
constexpr int SettleMilliseconds = 150;

}  // namespace

FolderFollower::FolderFollower(TForm1& form)
    : form_(form), inotify_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), refreshKey_(QKeySequence::Refresh, &form) {
    settle_.setSingleShot(true);
    settle_.setInterval(SettleMilliseconds);
    connect(&settle_, &QTimer::timeout, this, &FolderFollower::Refresh);
    connect(&refreshKey_, &QShortcut::activated, this, &FolderFollower::Refresh);
    if (inotify_.IsOpen()) {
        notifier_ = std::make_unique<QSocketNotifier>(inotify_.Get(), QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, &FolderFollower::ReadEvents);
    }
    connect(&form_.Files, &FileList::FolderChanged, this, &FolderFollower::Watch);
    for (QAbstractButton* option :
         {static_cast<QAbstractButton*>(&form_.AssemblyButton), static_cast<QAbstractButton*>(&form_.BinaryButton),
          static_cast<QAbstractButton*>(&form_.CSourceButton), static_cast<QAbstractButton*>(&form_.SepBox)}) {
        connect(option, &QAbstractButton::toggled, this, &FolderFollower::FollowOptions);
    }
    FollowOptions();
    Watch(form_.Files.Folder());
}

FolderFollower::~FolderFollower() { disconnect(&form_.Files, nullptr, this, nullptr); }

void FolderFollower::Watch(const std::string& folder) {
    settle_.stop();
    if (!inotify_.IsOpen()) {
        return;
    }
    if (watch_ >= 0) {
        inotify_rm_watch(inotify_.Get(), watch_);
        watch_ = -1;
    }
    if (!folder.empty()) {
        // A folder that cannot be watched (too many watches) is read on F5 only.
        watch_ = inotify_add_watch(inotify_.Get(), folder.c_str(),
                                   IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB |
                                       IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    }
}

void FolderFollower::ReadEvents() {
    // The events only say that something changed: the folder is read anew.
    alignas(inotify_event) std::array<char, 4096> events{};
    while (read(inotify_.Get(), events.data(), events.size()) > 0) {
    }
    settle_.start();
}

void FolderFollower::Refresh() {
    settle_.stop();
    try {
        form_.Files.Refresh();
    } catch (const std::exception&) {
        // The folder has gone or cannot be read: its rows stay until another is chosen.
    }
}

void FolderFollower::FollowOptions() { form_.Files.SetSpriteSettings(form_.TakeSettings()); }

}  // namespace skarvo
