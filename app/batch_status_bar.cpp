/*
 * Switches the bar between progress with a file name, while a batch runs, and one line of rich
 * text afterwards. Started shows the first, FileEnded advances it, and Finished or Cancelled swaps
 * to the second through ShowLine. The link in that line comes back as a signal for the owner to
 * act on.
 */
#include "app/batch_status_bar.h"

#include <QLocale>

namespace skarvo {
namespace {

// ShowLine writes these into href and linkActivated hands them back, so they are keys to compare,
// not addresses to open. They go in unescaped and must hold no quotes or markup.
constexpr const char* OpenFolderLink = "open-folder";
constexpr const char* NotConvertedLink = "not-converted";

}  // namespace

BatchStatusBar::BatchStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("StatusBar"));
    // The grip would come and go with the window's state, and the bar's height with it.
    setSizeGripEnabled(false);
    progress_.setObjectName(QStringLiteral("BatchProgress"));
    progress_.setFormat(tr("%v of %m"));
    progress_.setTextVisible(true);
    // Twice the width of a text with five-digit counts; the stretch of 1 gives the remaining room
    // to the file name or the line.
    progress_.setMaximumWidth(progress_.fontMetrics().horizontalAdvance(QStringLiteral("00000 of 00000")) * 2);
    progress_.setAccessibleName(tr("Batch progress"));
    file_.setObjectName(QStringLiteral("BatchFile"));
    file_.setAccessibleName(tr("File last converted"));
    line_.setObjectName(QStringLiteral("BatchLine"));
    line_.setAccessibleName(tr("Last batch"));
    line_.setTextFormat(Qt::RichText);
    line_.setTextInteractionFlags(Qt::TextBrowserInteraction);
    // The bar becomes the parent of these members. They are destroyed before the base class and so
    // leave its list of children, which keeps it from deleting them.
    addWidget(&progress_);
    addWidget(&file_, 1);
    addWidget(&line_, 1);
    progress_.hide();
    file_.hide();
    line_.hide();
    // One height whatever it shows, so that the content above keeps its size.
    setFixedHeight(progress_.sizeHint().height() + 4);
    connect(&line_, &QLabel::linkActivated, this, [this](const QString& link) {
        if (link == QLatin1String(OpenFolderLink)) emit OpenFolderAsked();
        if (link == QLatin1String(NotConvertedLink)) emit NotConvertedFilesAsked();
    });
}

void BatchStatusBar::Started(int files) {
    line_.hide();
    // The full range means every file has ended. With 0 files Qt would show a busy indicator
    // instead of a count.
    progress_.setRange(0, files);
    progress_.setValue(0);
    file_.clear();
    progress_.show();
    file_.show();
}

void BatchStatusBar::FileEnded(int ended, const QString& name) {
    // A count, not an index: 1 after the first file.
    progress_.setValue(ended);
    file_.setText(name);
}

void BatchStatusBar::Finished(int converted, int failed, double seconds) {
    // Written in the user's locale: 2.34 gives "2.3", or "2,3" where the comma is the decimal
    // sign.
    const QString time = QLocale().toString(seconds, 'f', 1);
    const QString written = converted == 1 ? tr("1 sprite written") : tr("%1 sprites written").arg(converted);
    const QString text = failed == 0 ? tr("%1 in %2 s").arg(written, time)
                                     : tr("%1, %2 not converted, in %3 s").arg(written).arg(failed).arg(time);
    ShowLine(text, QLatin1String(OpenFolderLink), tr("Open the folder"));
}

void BatchStatusBar::Cancelled(int converted, int notConverted) {
    ShowLine(tr("Cancelled: %1 converted, %2 not converted").arg(converted).arg(notConverted),
             QLatin1String(NotConvertedLink), tr("Which?"));
}

void BatchStatusBar::ShowLine(const QString& text, const QString& link, const QString& linkText) {
    progress_.hide();
    file_.hide();
    // The label reads rich text, so the text is escaped. The three-argument arg replaces all
    // places in one pass, so a "%2" within the text is left alone.
    line_.setText(QStringLiteral("%1 \u2014 <a href=\"%2\">%3</a>").arg(text.toHtmlEscaped(), link, linkText));
    line_.show();
}

}  // namespace skarvo
