/*
 * Helpers that window tests share: they make image and byte files, find and select items in the
 * folder tree and file list, drive the form and report what it shows. The waiting helpers run the
 * Qt event loop through QSignalSpy, so they need a running application object. Lookups match the
 * text of column 0 exactly and give null when nothing matches.
 */
#include "tests/app/window_test_support.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>

#include "app/Main.h"
#include "app/caption_fit.h"
#include "app/file_list.h"
#include "app/folder_tree.h"

namespace skarvo::test {

QImage Filled(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

bool SavePng(const QString& path, const QImage& image) { return image.save(path, "PNG"); }

bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Opening write-only empties an existing file; a short write counts as failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QTreeWidgetItem* SelectFolder(FolderTree& tree, const QString& folder) {
    QTreeWidgetItem* node = nullptr;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        if (tree.topLevelItem(i)->text(0) == QStringLiteral("/")) {
            node = tree.topLevelItem(i);
        }
    }
    // The empty part before the leading slash is skipped: "/tmp/a" goes from the "/" item to
    // "tmp", then "a", while "/" alone selects the root item.
    for (const QString& name : folder.split(u'/', Qt::SkipEmptyParts)) {
        if (node == nullptr) {
            return nullptr;
        }
        node->setExpanded(true);
        QTreeWidgetItem* child = nullptr;
        for (int i = 0; i < node->childCount(); ++i) {
            if (node->child(i)->text(0) == name) {
                child = node->child(i);
            }
        }
        // Null when no child matched; the current item then stays as it was, though the ancestors
        // remain expanded.
        node = child;
    }
    if (node != nullptr) {
        tree.setCurrentItem(node);
    }
    return node;
}

QTreeWidgetItem* RowNamed(const FileList& list, const QString& name) {
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        if (list.topLevelItem(i)->text(0) == name) {
            return list.topLevelItem(i);
        }
    }
    return nullptr;
}

QStringList RowNames(const FileList& list) {
    QStringList names;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        names << list.topLevelItem(i)->text(0);
    }
    return names;
}

void ClickConvertAndWait(TForm1& form) {
    // Made before the click, so that an end signalled during the click is recorded too.
    QSignalSpy ended(&form, &TForm1::BatchEnded);
    form.ConvertButton.click();
    // A batch that is already over would not signal again, and the wait would run its full 60
    // seconds.
    if (form.BatchRunning()) {
        ended.wait(60000);
    }
}

bool AwaitPreview(TForm1& form) {
    // Only signals sent after this point count, so call this before the event loop has run
    // following the selection.
    QSignalSpy shown(&form, &TForm1::PreviewShown);
    return shown.wait(20000);
}

QStringList ClippedControls(const TForm1& form) {
    QStringList clipped;
    for (const QWidget* control : form.ClientArea.findChildren<QWidget*>()) {
        // The named controls, not the parts the toolkit makes them of.
        if (control->objectName().isEmpty() || control->objectName().startsWith(u"qt_")) {
            continue;
        }
        const QWidget* parent = control->parentWidget();
        const auto* frame = qobject_cast<const QFrame*>(parent);
        const QRect contents = frame != nullptr || qobject_cast<const QGroupBox*>(parent) != nullptr
                                   ? parent->contentsRect()
                                   : parent->rect();
        // Both rectangles are in the parent's coordinates, and touching an edge is allowed: in a
        // parent 100 wide, a control at x = 90 may be 10 wide but not 11.
        if (!contents.contains(control->geometry()) || !CaptionFits(*control)) {
            clipped << control->objectName();
        }
    }
    return clipped;
}

QString CloseMessageBoxOf(const std::function<void()>& action) {
    QString text;
    // The box runs its own event loop, in which the timer fires; the timer
    // goes with this frame, so it never fires after it.
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&text] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            box->close();
        }
    });
    // Must be started before the action, which does not return while its box is open.
    timer.start(0);
    action();
    return text;
}

}  // namespace skarvo::test
