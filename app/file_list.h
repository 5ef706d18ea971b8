#pragma once

#include <QItemSelection>
#include <QTreeWidget>

#include <memory>
#include <string>

namespace skarvo {

class CutNameToolTip;

// The image files of one folder (its current folder), in the file system's
// order. Several rows can be selected; every change of a row's selection
// state is reported on its own by SelectionStateChanged. A name that its
// column cuts off shows in full in a tooltip.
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
    void ReportSelectionChanges(const QItemSelection& selected, const QItemSelection& deselected);

    std::string folder_;
    std::unique_ptr<CutNameToolTip> toolTips_;
};

}  // namespace skarvo
