#pragma once

#include <QString>

namespace skarvo {

// The name under which the program presents itself to the system and the
// caption of its message boxes.
QString ApplicationTitle();

// Gives the running program its title. As the application name rather than
// Qt's display name, which Qt would append to every window's caption.
void SetApplicationTitle();

}  // namespace skarvo
