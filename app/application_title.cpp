#include "app/application_title.h"

#include <QGuiApplication>

namespace skarvo {

QString ApplicationTitle() { return QStringLiteral("Skarvo sprite converter"); }

void SetApplicationTitle() {
    QGuiApplication::setApplicationName(ApplicationTitle());
    // Lets a desktop match the window to its menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("skarvo-sprite-converter"));
}

}  // namespace skarvo
