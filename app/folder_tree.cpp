#include "app/folder_tree.h"

#include <QDir>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QHelpEvent>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <stdexcept>

#include "app/folder_entries.h"

namespace skarvo {
namespace {

constexpr int PathRole = Qt::UserRole;
constexpr int LoadedRole = Qt::UserRole + 1;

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

// Shows a name in a tooltip only when the column cuts it off.
class CutNameToolTip : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip) {
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        }
        if (sizeHint(option, index).width() > option.rect.width()) {
            QToolTip::showText(event->globalPos(), index.data().toString(), view, option.rect);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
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
    // Full-width highlight, hidden while the tree does not have the focus.
    setAllColumnsShowFocus(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Inactive, QPalette::Highlight, colours.color(QPalette::Active, QPalette::Base));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText, colours.color(QPalette::Active, QPalette::Text));
    setPalette(colours);

    const QFileIconProvider icons;
    AddRoot("/", QStringLiteral("/"), icons.icon(QFileIconProvider::Drive));
    const std::string home = QDir::homePath().toStdString();
    if (!home.empty() && home != "/") {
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

void FolderTree::AddRoot(const std::string& folder, const QString& label, const QIcon& icon) {
    auto node = std::make_unique<QTreeWidgetItem>(QStringList{label});
    node->setData(0, PathRole, QByteArray::fromStdString(folder));
    node->setIcon(0, icon);
    node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    addTopLevelItem(node.release());
}

void FolderTree::LoadChildren(QTreeWidgetItem* item) {
    if (item->data(0, LoadedRole).toBool()) {
        return;
    }
    item->setData(0, LoadedRole, true);
    const std::string folder = FolderOf(item);
    std::vector<FolderEntry> entries;
    try {
        entries = ReadFolderEntries(folder);
    } catch (const std::runtime_error&) {
        // An unreadable folder simply shows no subfolders.
    }
    const QIcon icon = QFileIconProvider().icon(QFileIconProvider::Folder);
    for (const FolderEntry& entry : entries) {
        if (!entry.IsFolder) {
            continue;
        }
        auto node = std::make_unique<QTreeWidgetItem>(QStringList{QString::fromStdString(entry.Name)});
        node->setData(0, PathRole, QByteArray::fromStdString(folder + entry.Name + "/"));
        node->setIcon(0, icon);
        node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        item->addChild(node.release());
    }
    if (item->childCount() == 0) {
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
    }
}

void FolderTree::ReportSelection() {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (!selected.isEmpty()) {
        emit FolderSelected(FolderOf(selected.front()));
    }
}

}  // namespace skarvo
