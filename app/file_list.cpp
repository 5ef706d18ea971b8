#include "app/file_list.h"

#include <QDateTime>
#include <QFileIconProvider>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <chrono>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/cut_name_tool_tip.h"
#include "app/file_mask.h"
#include "app/folder_entries.h"
#include "app/natural_order.h"
#include "app/sprite_state.h"
#include "job/sprite_names.h"

namespace skarvo {
namespace {

enum Column { NameColumn, SizeColumn, ModifiedColumn, SpriteColumn, ColumnCount };

// The file's name as the file system has it, which its caption cannot hold
// when the name is not valid UTF-8.
constexpr int NameRole = Qt::UserRole;
// What the size and time columns sort by.
constexpr int SortRole = Qt::UserRole + 1;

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

QDateTime LocalTime(std::filesystem::file_time_type time) {
    const auto since = std::chrono::file_clock::to_sys(time).time_since_epoch();
    return QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

// One file. By name in natural order; by size or time with the name to part equals.
class FileRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    bool operator<(const QTreeWidgetItem& other) const override {
        const int column = treeWidget() != nullptr ? treeWidget()->sortColumn() : NameColumn;
        if (column == SizeColumn || column == ModifiedColumn) {
            const qint64 mine = data(column, SortRole).toLongLong();
            const qint64 theirs = other.data(column, SortRole).toLongLong();
            if (mine != theirs) return mine < theirs;
        } else if (column == SpriteColumn && text(column) != other.text(column)) {
            return data(column, SortRole).toInt() < other.data(column, SortRole).toInt();
        }
        return NaturalCompare(text(NameColumn), other.text(NameColumn)) < 0;
    }

    // Shows the file as it is now.
    void Show(const FolderEntry& entry, const QLocale& locale) {
        // A size or time that cannot be read (a dangling link, say) is left blank rather than shown as 0.
        setText(SizeColumn, entry.Size ? locale.formattedDataSize(static_cast<qint64>(*entry.Size)) : QString());
        setData(SizeColumn, SortRole, entry.Size ? static_cast<qint64>(*entry.Size) : -1);
        const QDateTime modified = entry.Modified ? LocalTime(*entry.Modified) : QDateTime();
        // Year first, as it sorts, and narrow enough to leave the name its room.
        setText(ModifiedColumn, modified.isValid() ? modified.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString());
        setData(ModifiedColumn, SortRole, modified.isValid() ? modified.toMSecsSinceEpoch() : -1);
    }
};

}  // namespace

FileList::FileList(QWidget* parent) : QTreeWidget(parent), toolTips_(std::make_unique<CutNameToolTip>()) {
    setColumnCount(ColumnCount);
    setHeaderLabels({tr("Name"), tr("Size"), tr("Modified"), tr("Sprite")});
    header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    // Widths from the font, not from the rows: measuring 5,000 rows would take longer than reading them.
    const QFontMetrics metrics = fontMetrics();
    const int margin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 8;
    const QLocale locale;
    header()->resizeSection(SizeColumn, metrics.horizontalAdvance(locale.formattedDataSize(999'900'000)) + margin);
    header()->resizeSection(ModifiedColumn, metrics.horizontalAdvance(QStringLiteral("2026-12-28 23:58")) + margin);
    // The longer states are cut and show in full in a tooltip; the name needs the room more.
    header()->resizeSection(SpriteColumn, metrics.horizontalAdvance(SpriteStateText(SpriteState::UpToDate)) + margin);
    header()->setStretchLastSection(false);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSortingEnabled(true);
    sortByColumn(NameColumn, Qt::AscendingOrder);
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
    clear();
    ShowEntries(folder, entries);
    emit FolderChanged(folder_);
}

void FileList::Refresh() {
    if (IsBlank(folder_)) {
        return;
    }
    ShowEntries(folder_, ReadFolderEntries(folder_));
}

void FileList::ShowEntries(const std::string& folder, const std::vector<FolderEntry>& entries) {
    folder_ = folder;
    modified_.clear();
    std::unordered_map<std::string, const FolderEntry*> images;
    const QString mask = QString::fromLatin1(Mask);
    for (const FolderEntry& entry : entries) {
        if (entry.IsFolder) {
            continue;
        }
        if (entry.Modified) {
            modified_.emplace(entry.Name, *entry.Modified);
        }
        if (MatchesFileMask(QString::fromStdString(entry.Name), mask)) {
            images.emplace(entry.Name, &entry);
        }
    }
    // Sorted once at the end, not at every row.
    setSortingEnabled(false);
    const QLocale locale;
    for (int row = topLevelItemCount() - 1; row >= 0; --row) {
        auto* item = static_cast<FileRow*>(topLevelItem(row));
        const auto found = images.find(item->data(NameColumn, NameRole).toByteArray().toStdString());
        if (found == images.end()) {
            const std::unique_ptr<QTreeWidgetItem> gone(takeTopLevelItem(row));
        } else {
            item->Show(*found->second, locale);
            images.erase(found);
        }
    }
    const QIcon icon = QFileIconProvider().icon(QFileIconProvider::File);
    for (const FolderEntry& entry : entries) {
        if (images.find(entry.Name) == images.end()) {
            continue;
        }
        auto row = std::make_unique<FileRow>(QStringList{QString::fromStdString(entry.Name)});
        row->setData(NameColumn, NameRole, QByteArray::fromStdString(entry.Name));
        row->setIcon(NameColumn, icon);
        row->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
        row->Show(entry, locale);
        addTopLevelItem(row.release());
    }
    ShowSpriteStates();
    setSortingEnabled(true);
}

void FileList::SetSpriteSettings(const ConversionSettings& settings) {
    spriteSettings_ = settings;
    ShowSpriteStates();
}

void FileList::ShowSpriteStates() {
    for (int row = 0; row < topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = topLevelItem(row);
        const std::string name = item->data(NameColumn, NameRole).toByteArray().toStdString();
        const auto image = modified_.find(name);
        const auto sprite = modified_.find(FileNamePart(OutputPathFor(name, spriteSettings_)));
        const SpriteState state = image == modified_.end() || sprite == modified_.end()
                                      ? SpriteState::NoSprite
                                      : StateOf(image->second, sprite->second);
        item->setText(SpriteColumn, SpriteStateText(state));
        item->setData(SpriteColumn, SortRole, static_cast<int>(state));
    }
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
