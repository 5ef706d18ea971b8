#include "app/folder_tree.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QProxyStyle>
#include <QStyleFactory>

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/cut_name_tool_tip.h"
#include "app/folder_entries.h"

namespace skarvo {
namespace {

constexpr int PathRole = Qt::UserRole;

// Draws the expand buttons with connecting lines, which the usual desktop
// styles leave out.
class BranchLineStyle : public QProxyStyle {
public:
    BranchLineStyle() : lines_(QStyleFactory::create(QStringLiteral("Windows"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_IndicatorBranch && lines_) {
            lines_->drawPrimitive(element, option, painter, widget);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    std::unique_ptr<QStyle> lines_;
};

}  // namespace

FolderTree::FolderTree(QWidget* parent)
    : QTreeWidget(parent),
      branchStyle_(std::make_unique<BranchLineStyle>()),
      toolTips_(std::make_unique<CutNameToolTip>()) {
    setStyle(branchStyle_.get());
    setItemDelegate(toolTips_.get());
    setColumnCount(1);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Full-width highlight. Without the focus it stays, in the muted colour
    // of a window in the background, so that the list's folder stays marked;
    // a style whose inactive highlight is the base colour would hide it.
    setAllColumnsShowFocus(true);
    QPalette colours = palette();
    if (colours.color(QPalette::Inactive, QPalette::Highlight) == colours.color(QPalette::Inactive, QPalette::Base)) {
        colours.setColor(QPalette::Inactive, QPalette::Highlight, colours.color(QPalette::Active, QPalette::Mid));
        colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         colours.color(QPalette::Active, QPalette::Text));
        setPalette(colours);
    }

    const QFileIconProvider icons;
    AddRoot("/", QStringLiteral("/"), icons.icon(QFileIconProvider::Drive));
    // A home that does not exist (a service account's, say) would only give an error.
    const std::string home = QDir::homePath().toStdString();
    if (!home.empty() && home != "/" && QFileInfo(QDir::homePath()).isDir()) {
        AddRoot(home + "/", QDir::homePath(), icons.icon(QFileIconProvider::Folder));
    }
    connect(this, &QTreeWidget::itemExpanded, this, &FolderTree::LoadChildren);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &FolderTree::ReportSelection);
}

// The view does not own its style and delegate; take them back before they go.
FolderTree::~FolderTree() {
    setItemDelegate(nullptr);
    setStyle(nullptr);
}

std::string FolderTree::FolderOf(const QTreeWidgetItem* item) {
    return item->data(0, PathRole).toByteArray().toStdString();
}

bool FolderTree::ShowFolder(const std::string& folder) {
    if (folder.empty() || folder.front() != '/' || topLevelItemCount() == 0) {
        return false;
    }
    QTreeWidgetItem* node = topLevelItem(0);
    // Byte by byte, as a name need not be valid UTF-8.
    std::size_t start = 1;
    while (node != nullptr && start < folder.size()) {
        const std::size_t end = std::min(folder.find('/', start), folder.size());
        if (end > start) {
            node->setExpanded(true);
            const std::string path = FolderOf(node) + folder.substr(start, end - start) + "/";
            QTreeWidgetItem* parent = std::exchange(node, nullptr);
            for (int i = 0; i < parent->childCount() && node == nullptr; ++i) {
                if (FolderOf(parent->child(i)) == path) {
                    node = parent->child(i);
                }
            }
        }
        start = end + 1;
    }
    if (node == nullptr) {
        return false;
    }
    setCurrentItem(node);
    scrollToItem(node);
    return true;
}

void FolderTree::AddRoot(const std::string& folder, const QString& label, const QIcon& icon) {
    auto node = std::make_unique<QTreeWidgetItem>(QStringList{label});
    node->setData(0, PathRole, QByteArray::fromStdString(folder));
    node->setIcon(0, icon);
    node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    addTopLevelItem(node.release());
}

// Read anew at every expansion, so that the node shows the folders as they
// are now. Nodes that stay keep their selection and their own subfolders; an
// expanded one, shown again with this node, is read anew too.
void FolderTree::LoadChildren(QTreeWidgetItem* item) {
    const std::string folder = FolderOf(item);
    std::vector<std::string> paths;
    try {
        for (const FolderEntry& entry : ReadFolderEntries(folder)) {
            if (entry.IsFolder) {
                paths.push_back(folder + entry.Name + "/");
            }
        }
    } catch (const std::runtime_error&) {
        // An unreadable folder simply shows no subfolders.
    }
    for (int i = item->childCount() - 1; i >= 0; --i) {
        if (std::find(paths.begin(), paths.end(), FolderOf(item->child(i))) == paths.end()) {
            const std::unique_ptr<QTreeWidgetItem> gone(item->takeChild(i));
        }
    }
    const QIcon icon = QFileIconProvider().icon(QFileIconProvider::Folder);
    for (int i = 0; i < static_cast<int>(paths.size()); ++i) {
        const std::string& path = paths[static_cast<std::size_t>(i)];
        int found = i;
        while (found < item->childCount() && FolderOf(item->child(found)) != path) {
            ++found;
        }
        if (found == item->childCount()) {
            const std::string name = path.substr(folder.size(), path.size() - folder.size() - 1);
            auto node = std::make_unique<QTreeWidgetItem>(QStringList{QString::fromStdString(name)});
            node->setData(0, PathRole, QByteArray::fromStdString(path));
            node->setIcon(0, icon);
            node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
            item->insertChild(i, node.release());
        } else if (found != i) {
            // Only when the file system reorders its entries.
            item->insertChild(i, item->takeChild(found));
            --i;
        } else if (QTreeWidgetItem* child = item->child(i); child->isExpanded()) {
            LoadChildren(child);
        } else {
            // It may have gained subfolders since it was last read.
            child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        }
    }
    item->setChildIndicatorPolicy(item->childCount() == 0 ? QTreeWidgetItem::DontShowIndicator
                                                          : QTreeWidgetItem::ShowIndicator);
}

void FolderTree::ReportSelection() {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (!selected.isEmpty()) {
        emit FolderSelected(FolderOf(selected.front()));
    }
}

}  // namespace skarvo
