#include "app/file_list.h"

#include <QFileIconProvider>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <vector>

#include "app/cut_name_tool_tip.h"
#include "app/file_mask.h"
#include "app/folder_entries.h"

namespace skarvo {
namespace {

enum Column { NameColumn, SizeColumn };

// The file's name as the file system has it, which its caption cannot hold
// when the name is not valid UTF-8.
constexpr int NameRole = Qt::UserRole;

bool IsBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

std::vector<int> RowsOf(const QItemSelection& selection) {
    std::vector<int> rows;
    for (const QModelIndex& index : selection.indexes()) {
        if (index.column() == NameColumn) {
            rows.push_back(index.row());
        }
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

}  // namespace

FileList::FileList(QWidget* parent) : QTreeWidget(parent), toolTips_(std::make_unique<CutNameToolTip>()) {
    setColumnCount(2);
    setHeaderLabels({tr("Name"), tr("Size")});
    header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    header()->setSectionResizeMode(SizeColumn, QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    header()->setSectionsClickable(false);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(toolTips_.get());
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &FileList::ReportSelectionChanges);
}

// The view does not own its delegate; take it back before it goes.
FileList::~FileList() { setItemDelegate(nullptr); }

void FileList::SetFolder(const std::string& folder) {
    if (folder == folder_) {
        return;
    }
    std::vector<FolderEntry> entries;
    if (!IsBlank(folder)) {
        entries = ReadFolderEntries(folder);
    }
    folder_ = folder;
    clear();
    const QIcon icon = QFileIconProvider().icon(QFileIconProvider::File);
    const QLocale locale;
    for (const FolderEntry& entry : entries) {
        const QString name = QString::fromStdString(entry.Name);
        if (entry.IsFolder || !MatchesFileMask(name, QString::fromLatin1(Mask))) {
            continue;
        }
        // A size that cannot be read (a dangling link, say) is left blank rather than shown as 0.
        const QString size = entry.Size ? locale.formattedDataSize(static_cast<qint64>(*entry.Size)) : QString();
        auto row = std::make_unique<QTreeWidgetItem>(QStringList{name, size});
        row->setData(NameColumn, NameRole, QByteArray::fromStdString(entry.Name));
        row->setIcon(NameColumn, icon);
        row->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
        addTopLevelItem(row.release());
    }
    emit FolderChanged(folder_);
}

// A list with rows shows the focus on its current row; an empty one has
// none, so it shows the focus around its whole area instead.
void FileList::paintEvent(QPaintEvent* event) {
    QTreeWidget::paintEvent(event);
    if (hasFocus() && topLevelItemCount() == 0) {
        QPainter painter(viewport());
        QStyleOptionFocusRect frame;
        frame.initFrom(this);
        frame.rect = viewport()->rect();
        frame.backgroundColor = palette().color(QPalette::Base);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
    }
}

std::string FileList::PathOf(const QTreeWidgetItem* item) const {
    std::string path = folder_;
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path + item->data(NameColumn, NameRole).toByteArray().toStdString();
}

// Unselected rows are reported before selected ones, each in row order: a
// click that moves the selection first lets the old row go, and the last
// report of a change is always the row that became selected. The end of the
// change is reported last.
void FileList::ReportSelectionChanges(const QItemSelection& selected, const QItemSelection& deselected) {
    for (const int row : RowsOf(deselected)) {
        if (QTreeWidgetItem* item = topLevelItem(row)) {
            emit SelectionStateChanged(item, false);
        }
    }
    for (const int row : RowsOf(selected)) {
        if (QTreeWidgetItem* item = topLevelItem(row)) {
            emit SelectionStateChanged(item, true);
        }
    }
    emit SelectionChangeEnded();
}

}  // namespace skarvo
