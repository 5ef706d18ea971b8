/*
 * Finds a font at which the captions fit controls whose sizes do not change. CaptionFits measures
 * one control, and ShrinkUntilFits sets each candidate font on the window itself before measuring,
 * so the style's real metrics decide. FitCaptions tries the window's own font, then a narrow face,
 * then its own face made smaller. The controls need their final sizes before that call.
 */
#include "app/caption_fit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

namespace skarvo {
namespace {

constexpr double SmallestPointSize = 6.0;

// Leaves out the mnemonic's ampersand: "&Extras" is measured as "Extras". Of several lines the
// widest counts.
int TextWidth(const QWidget& control, const QString& text) {
    return control.fontMetrics().size(Qt::TextShowMnemonic, text).width();
}

// Where the style puts the text of a check box or radio button.
int TextRoom(const QAbstractButton& button, QStyle::SubElement contents) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    return button.style()->subElementRect(contents, &option, &button).width();
}

// Looks at descendants at every depth, not at the window itself.
bool AllCaptionsFit(const QWidget& window) {
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        if (!CaptionFits(*control)) {
            return false;
        }
    }
    return true;
}

// Goes down in half points, so the first fit is the largest: from 9 it tries 9, 8.5 and so on to
// 6. A font that starts below the limit fails untried. On failure the window keeps the last font
// tried, and the caller has to set another.
bool ShrinkUntilFits(QWidget& window, QFont font) {
    for (double size = font.pointSizeF(); size >= SmallestPointSize; size -= 0.5) {
        font.setPointSizeF(size);
        window.setFont(font);
        if (AllCaptionsFit(window)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool CaptionFits(const QWidget& control) {
    if (const auto* radio = qobject_cast<const QRadioButton*>(&control)) {
        return TextWidth(control, radio->text()) <= TextRoom(*radio, QStyle::SE_RadioButtonContents);
    }
    if (const auto* check = qobject_cast<const QCheckBox*>(&control)) {
        return TextWidth(control, check->text()) <= TextRoom(*check, QStyle::SE_CheckBoxContents);
    }
    if (const auto* push = qobject_cast<const QPushButton*>(&control)) {
        // The size hint takes in the style's margins around the text, which the text's width alone
        // would miss.
        return push->sizeHint().width() <= push->width();
    }
    if (const auto* label = qobject_cast<const QLabel*>(&control)) {
        return TextWidth(control, label->text()) <= label->contentsRect().width();
    }
    if (const auto* box = qobject_cast<const QGroupBox*>(&control)) {
        return box->minimumSizeHint().width() <= box->width();
    }
    // Controls of other kinds count as fitting, so they never force a smaller font.
    return true;
}

void FitCaptions(QWidget& window) {
    QFont own = window.font();
    // A font set in pixels reports -1 points, with which the shrinking loop would not run once;
    // QFontInfo gives the size in points.
    if (own.pointSizeF() <= 0) {
        own.setPointSizeF(QFontInfo(own).pointSizeF());
    }
    window.setFont(own);
    if (AllCaptionsFit(window)) {
        return;
    }
    for (const char* narrow : {"DejaVu Sans Condensed", "Roboto Condensed", "Liberation Sans Narrow",
                               "Nimbus Sans Narrow", "Arial Narrow"}) {
        if (QFontDatabase::hasFamily(QString::fromLatin1(narrow))) {
            QFont font = own;
            font.setFamily(QString::fromLatin1(narrow));
            if (ShrinkUntilFits(window, font)) {
                return;
            }
            // Only the first family installed is tried; if it fails at every size, the window's
            // own face is next.
            break;
        }
    }
    if (!ShrinkUntilFits(window, own)) {
        // Nothing fitted even at the smallest size, so the text goes back to its own size and some
        // captions stay cut off.
        window.setFont(own);
    }
}

}  // namespace skarvo
