#pragma once

#include <QItemSelection>
#include <QTreeWidget>

#include <vector>

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "app/folder_entries.h"
#include "conversion/conversion_settings.h"

namespace skarvo {

class CutNameToolTip;

// The image files of one folder (its current folder) with their size, time
// and sprite, sorted by name in natural order or by the column clicked.
// Several rows can be selected; every change of a row's selection state is
// reported on its own by SelectionStateChanged. A name that its column cuts
// off shows in full in a tooltip.
class FileList : public QTreeWidget {
    Q_OBJECT

public:
    static constexpr const char* Mask = "*.png;*.jpg;*.jpeg;*.bmp";

    explicit FileList(QWidget* parent);
    ~FileList() override;

    const std::string& Folder() const { return folder_; }
    // Reads folder and, if it can be read, makes it the current folder and
    // lists its matching files, dropping the selection. Throws, leaving the
    // list as it was, when it cannot. Does nothing for the current folder.
    void SetFolder(const std::string& folder);
    // Reads the current folder again: rows come and go with their files and
    // show their files as they are now; the selection of the rows that stay
    // is kept. Throws, leaving the list as it was, when it cannot be read.
    void Refresh();
    // The options whose sprite file the Sprite column looks for.
    void SetSpriteSettings(const ConversionSettings& settings);
    // The current folder joined with the row's file name.
    std::string PathOf(const QTreeWidgetItem* item) const;

signals:
    void SelectionStateChanged(QTreeWidgetItem* item, bool selected);
    // One user action (a click, Ctrl+A) has been reported row by row.
    void SelectionChangeEnded();
    // The current folder changed and its files are listed.
    void FolderChanged(const std::string& folder);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ShowEntries(const std::string& folder, const std::vector<FolderEntry>& entries);
    void ShowSpriteStates();
    void ReportSelectionChanges(const QItemSelection& selected, const QItemSelection& deselected);

    std::string folder_;
    ConversionSettings spriteSettings_;
    // The time of every file of the folder as last read, by name: a sprite
    // lies beside its image.
    std::unordered_map<std::string, std::filesystem::file_time_type> modified_;
    std::unique_ptr<CutNameToolTip> toolTips_;
};

}  // namespace skarvo
