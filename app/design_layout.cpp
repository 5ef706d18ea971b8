/*
 * Follows the area's size through an event filter: a resize of the area runs Place, and a resize
 * of a filling control's parent refits that control. Place works from the rectangles recorded by
 * Add, not from the present ones, so rounding does not build up over many resizes.
 */
#include "app/design_layout.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

namespace skarvo {

DesignLayout::DesignLayout(QWidget& area) : area_(area) { area_.installEventFilter(this); }

// Reaches into the area and the filling controls' parents, so those must outlive this object.
DesignLayout::~DesignLayout() {
    area_.removeEventFilter(this);
    for (QWidget* control : filling_) {
        control->parentWidget()->removeEventFilter(this);
    }
}

void DesignLayout::Add(QWidget& control, Shares shares) {
    entries_.push_back({&control, control.geometry(), shares});
    // Each call takes the area's present size as the design's, so every Add belongs before the
    // first resize.
    area_.setMinimumSize(area_.size());
}

void DesignLayout::AddFilling(QWidget& control) {
    filling_.push_back(&control);
    control.parentWidget()->installEventFilter(this);
}

bool DesignLayout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == &area_) {
            Place();
        }
        // Checked for the area too, since it may itself be the parent of a filling control.
        for (QWidget* control : filling_) {
            if (watched == control->parentWidget()) {
                control->setGeometry(control->parentWidget()->contentsRect());
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void DesignLayout::Place() {
    // An area below its minimum counts as having no extra room, so controls do not shrink below
    // the design.
    const QSize extra = (area_.size() - area_.minimumSize()).expandedTo(QSize(0, 0));
    const auto part = [](int room, double share) { return static_cast<int>(std::lround(room * share)); };
    for (const Entry& entry : entries_) {
        const QRect& design = entry.Design;
        // With 101 pixels extra, a share of 0.5 gives 51. A control that grows by it and a
        // neighbour that moves by it round alike and keep their gap.
        entry.Control->setGeometry(design.x() + part(extra.width(), entry.Share.Left),
                                   design.y() + part(extra.height(), entry.Share.Top),
                                   design.width() + part(extra.width(), entry.Share.Width),
                                   design.height() + part(extra.height(), entry.Share.Height));
    }
}

}  // namespace skarvo
