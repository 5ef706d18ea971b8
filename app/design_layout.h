#pragma once

#include <QObject>
#include <QRect>
#include <QWidget>

#include <vector>

namespace skarvo {

// Keeps the design's layout as the smallest size of an area and hands any
// extra room to the controls that can use it. At its design size every
// control is where the design put it; a larger area moves and stretches
// each control by its shares of the extra width and height.
class DesignLayout : public QObject {
    Q_OBJECT

public:
    // Shares of the extra room, from 0 to 1: how far the control moves right
    // and down, and how much wider and taller it grows.
    struct Shares {
        double Left = 0;
        double Width = 0;
        double Top = 0;
        double Height = 0;
    };

    explicit DesignLayout(QWidget& area);
    DesignLayout(const DesignLayout&) = delete;
    DesignLayout& operator=(const DesignLayout&) = delete;
    ~DesignLayout() override;

    // Takes the control's place now, and the area's size now, as the design's;
    // the area cannot be made smaller than that. A control that follows
    // fills its parent's contents whenever the parent changes size.
    void Add(QWidget& control, Shares shares);
    void AddFilling(QWidget& control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place();

    struct Entry {
        QWidget* Control;
        QRect Design;
        Shares Share;
    };
    QWidget& area_;
    std::vector<Entry> entries_;
    std::vector<QWidget*> filling_;
};

}  // namespace skarvo
