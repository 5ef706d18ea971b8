#pragma once

#include <QStringView>

namespace skarvo {

// Compares file names as people count: runs of digits by their value
// (frame_2 before frame_10), everything else without regard to case. Names
// that this leaves equal (frame_02 and frame_2, A.png and a.png) are told
// apart by their characters, so the order is total. Negative, zero or
// positive as a sorts before, with or after b.
int NaturalCompare(QStringView a, QStringView b);

}  // namespace skarvo
