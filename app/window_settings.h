#pragma once

#include <QObject>
#include <QSettings>

#include <string>
#include <vector>

namespace skarvo {

class TForm1;

// What the window keeps between runs, in the user's configuration folder:
// the options, the folder, the last folders shown, the window's place and
// size and the list's columns and sort. Restored when made, saved when it
// goes; a value that is missing or cannot be read leaves the control as it
// starts, so a damaged file gives the defaults.
class WindowSettings : public QObject {
    Q_OBJECT

public:
    static constexpr int RecentCount = 10;

    explicit WindowSettings(TForm1& form);
    WindowSettings(const WindowSettings&) = delete;
    WindowSettings& operator=(const WindowSettings&) = delete;
    ~WindowSettings() override;

    // The folders last shown, the latest first, each once.
    const std::vector<std::string>& RecentFolders() const { return recent_; }

signals:
    void RecentFoldersChanged();

private:
    void Restore();
    void Save();
    void FolderShown(const std::string& folder);
    void SaveRecentFolders();

    TForm1& form_;
    QSettings store_;
    std::vector<std::string> recent_;
};

}  // namespace skarvo
