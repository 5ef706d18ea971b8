/*
 * Shows the current folder in an editable combo box and offers others. ShowFolder keeps the path
 * in shown_, from which SetRecentFolders restores the text after refilling the list. A chosen or
 * typed path only goes out as FolderChosen; shown_ changes when ShowFolder is called.
 */
#include "app/folder_path_bar.h"

#include <QFile>
#include <QLineEdit>
#include <QSignalBlocker>

namespace skarvo {

FolderPathBar::FolderPathBar(QWidget* parent) : QWidget(parent), Caption(tr("&Folder:"), this), Box(this) {
    // As tall as its row, however tall the window.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    Row.setContentsMargins(8, 8, 8, 0);
    Row.addWidget(&Caption);
    Row.addWidget(&Box, 1);
    Caption.setBuddy(&Box);
    Box.setObjectName(QStringLiteral("PathBox"));
    Box.setEditable(true);
    Box.setInsertPolicy(QComboBox::NoInsert);
    // Also limits SetRecentFolders: the box ignores items added beyond the eleventh.
    Box.setMaxCount(11);
    Box.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Box.setMinimumContentsLength(20);
    connect(&Box, &QComboBox::activated, this, &FolderPathBar::Choose);
    connect(Box.lineEdit(), &QLineEdit::returnPressed, this,
            [this] { emit FolderChosen(QFile::encodeName(Box.currentText()).toStdString()); });
}

void FolderPathBar::ShowFolder(const std::string& folder) {
    shown_ = folder;
    Box.setEditText(QFile::decodeName(QByteArray::fromStdString(folder)));
}

void FolderPathBar::SetRecentFolders(const std::vector<std::string>& folders) {
    const QSignalBlocker quiet(&Box);
    Box.clear();
    for (const std::string& folder : folders) {
        Box.addItem(QFile::decodeName(QByteArray::fromStdString(folder)), QByteArray::fromStdString(folder));
    }
    // Clearing the box emptied its text too; a path typed but not confirmed is lost here.
    Box.setEditText(QFile::decodeName(QByteArray::fromStdString(shown_)));
}

void FolderPathBar::Choose(int index) {
    const QByteArray folder = Box.itemData(index).toByteArray();
    // The item's data holds the folder's exact bytes, which encoding the caption may not give back
    // when the name is not valid text.
    emit FolderChosen(folder.isEmpty() ? QFile::encodeName(Box.itemText(index)).toStdString() : folder.toStdString());
}

}  // namespace skarvo
