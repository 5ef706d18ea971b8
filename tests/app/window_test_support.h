#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>

class QTreeWidgetItem;

namespace skarvo {
class FileList;
class FolderTree;
class TForm1;
}  // namespace skarvo

namespace skarvo::test {

// A picture of the given size in one colour (straight alpha).
QImage Filled(int width, int height, QRgb colour);
bool SavePng(const QString& path, const QImage& image);
bool WriteBytes(const QString& path, const QByteArray& bytes);

// Expands the tree down to folder (an absolute path) and selects its node, as
// a user clicking through would. Null when a folder on the way is not shown.
QTreeWidgetItem* SelectFolder(FolderTree& tree, const QString& folder);

QTreeWidgetItem* RowNamed(const FileList& list, const QString& name);
QStringList RowNames(const FileList& list);

// Clicks Convert and returns once the batch it started, if any, has ended.
void ClickConvertAndWait(TForm1& form);

// Waits until the preview shows what the last selection asked for.
bool AwaitPreview(TForm1& form);

// The window's controls that its style or font clips: a control not inside
// its parent's contents, or a caption that does not show in full.
QStringList ClippedControls(const TForm1& form);

// Runs the action, closing the message box it opens; gives the box's text,
// or an empty string when none opened.
QString CloseMessageBoxOf(const std::function<void()>& action);

}  // namespace skarvo::test
