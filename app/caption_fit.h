#pragma once

class QWidget;

namespace skarvo {

// True when the text of a label, check box, radio button, push button or
// group box shows in full within the control's fixed size.
bool CaptionFits(const QWidget& control);

// The controls of the window have fixed sizes while fonts vary from system to
// system: gives the window the largest font, no larger than its own, at which
// every caption fits, taking a narrow face when the system has one and the
// window's own face does not fit.
void FitCaptions(QWidget& window);

}  // namespace skarvo
