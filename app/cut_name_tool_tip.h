#pragma once

#include <QStyledItemDelegate>

namespace skarvo {

// Shows an item's whole text in a tooltip when its column cuts it off.
class CutNameToolTip : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

}  // namespace skarvo
