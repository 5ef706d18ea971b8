#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QString>

namespace skarvo {

// What a batch is doing and what it did, along the window's bottom edge: the
// files ended out of all and the last one's name while it runs; afterwards
// one line with the count and the time, and a link to the folder or, after a
// cancel, to the files not converted.
class BatchStatusBar : public QStatusBar {
    Q_OBJECT

public:
    explicit BatchStatusBar(QWidget* parent);

    void Started(int files);
    void FileEnded(int ended, const QString& name);
    // Every file ended: converted counts the sprites written.
    void Finished(int converted, int failed, double seconds);
    void Cancelled(int converted, int notConverted);

    QString Line() const { return line_.text(); }
    const QProgressBar& Progress() const { return progress_; }

signals:
    void OpenFolderAsked();
    void NotConvertedFilesAsked();

private:
    void ShowLine(const QString& text, const QString& link, const QString& linkText);

    QProgressBar progress_;
    QLabel file_;
    QLabel line_;
};

}  // namespace skarvo
