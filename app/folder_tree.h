#pragma once

#include <QTreeWidget>

#include <memory>
#include <string>

class QStyle;
class QStyledItemDelegate;

namespace skarvo {

// Folders only, read from disk whenever a node is expanded, in the file
// system's order. The top level holds the root folder and, when it exists,
// the user's home.
class FolderTree : public QTreeWidget {
    Q_OBJECT

public:
    explicit FolderTree(QWidget* parent);
    ~FolderTree() override;

    // The node's full path, ending in "/".
    static std::string FolderOf(const QTreeWidgetItem* item);
    // Expands the nodes down to folder (an absolute path) from the root node
    // and selects it, as a user clicking through would. False, selecting
    // nothing, when a folder on the way is not shown.
    bool ShowFolder(const std::string& folder);

signals:
    // The selected node changed, by mouse or keyboard.
    void FolderSelected(const std::string& folder);

private:
    void AddRoot(const std::string& folder, const QString& label, const QIcon& icon);
    void LoadChildren(QTreeWidgetItem* item);
    void ReportSelection();

    std::unique_ptr<QStyle> branchStyle_;
    std::unique_ptr<QStyledItemDelegate> toolTips_;
};

}  // namespace skarvo
