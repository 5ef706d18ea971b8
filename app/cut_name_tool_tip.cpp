#include "app/cut_name_tool_tip.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QScreen>
#include <QStringList>
#include <QTextLayout>
#include <QToolTip>

namespace skarvo {
namespace {

// A tooltip is one line for each line of its text and no wider than that:
// a long name is broken into lines that fit, at spaces where it has them.
QString BrokenToFit(const QString& text, const QFont& font, int width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines.join(u'\n');
}

}  // namespace

bool CutNameToolTip::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                               const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    if (sizeHint(option, index).width() > option.rect.width()) {
        const int width = view->screen()->availableGeometry().width() / 2;
        QToolTip::showText(event->globalPos(), BrokenToFit(index.data().toString(), QToolTip::font(), width), view,
                           option.rect);
    } else {
        QToolTip::hideText();
    }
    return true;
}

}  // namespace skarvo
