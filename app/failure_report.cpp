#include "app/failure_report.h"

#include <QFontMetrics>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextBlockFormat>
#include <QTextCursor>

#include <algorithm>
#include <cmath>

#include "app/application_title.h"

namespace skarvo {
namespace {

// Wide enough for a usual name and reason on one line, and as many lines as
// show before the text scrolls.
constexpr int ColumnsShown = 100;
constexpr int LinesShown = 12;

}  // namespace

FailureReport::FailureReport(const QString& summary, const QString& details, QWidget* parent) : QDialog(parent) {
    setWindowTitle(ApplicationTitle());
    setSizeGripEnabled(true);

    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon_.setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(iconSize));
    icon_.setAlignment(Qt::AlignTop);
    heading_.addWidget(&icon_);
    // File names are shown as they are, never read as markup.
    summary_.setTextFormat(Qt::PlainText);
    summary_.setText(summary);
    summary_.setWordWrap(true);
    heading_.addWidget(&summary_, 1);
    layout_.addLayout(&heading_);

    details_.setPlainText(details);
    details_.setReadOnly(true);
    details_.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Lines break at spaces; only a name longer than the whole line is broken
    // inside, so that every failure reads without scrolling sideways. A
    // hanging indent marks where the next failure starts.
    details_.setLineWrapMode(QTextEdit::WidgetWidth);
    details_.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const int indent = QFontMetrics(details_.font()).horizontalAdvance(QStringLiteral("MM"));
    QTextBlockFormat hanging;
    hanging.setLeftMargin(indent);
    hanging.setTextIndent(-indent);
    hanging.setBottomMargin(indent / 4.0);
    QTextCursor all(details_.document());
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(hanging);
    const QFontMetrics metrics(details_.font());
    details_.setMinimumSize(metrics.averageCharWidth() * 30, metrics.lineSpacing() * 3);
    layout_.addWidget(&details_, 1);

    layout_.addWidget(&buttons_);
    connect(&buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    buttons_.button(QDialogButtonBox::Ok)->setFocus();

    // As high as the failures need, up to LinesShown lines; then it scrolls.
    const int frame = 2 * details_.frameWidth();
    const int width = metrics.averageCharWidth() * ColumnsShown;
    details_.document()->setTextWidth(width);
    const int textHeight = static_cast<int>(std::ceil(details_.document()->size().height()));
    QSize wanted(width + frame,
                 std::clamp(textHeight, metrics.lineSpacing() * 3, metrics.lineSpacing() * LinesShown) + frame);
    wanted += sizeHint() - details_.sizeHint();
    if (const QScreen* screen = parent != nullptr ? parent->screen() : this->screen()) {
        wanted = wanted.boundedTo(screen->availableGeometry().size() * 9 / 10);
    }
    resize(wanted.expandedTo(minimumSizeHint()));
}

}  // namespace skarvo
