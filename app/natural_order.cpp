#include "app/natural_order.h"

namespace skarvo {
namespace {

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The end of the run of digits that starts at start.
qsizetype DigitsEnd(QStringView text, qsizetype start) {
    while (start < text.size() && IsDigit(text[start])) ++start;
    return start;
}

}  // namespace

int NaturalCompare(QStringView a, QStringView b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            // By value: without leading zeros, the longer run is the larger,
            // and runs of one length compare digit by digit. No overflow,
            // however long the run.
            qsizetype aStart = i;
            qsizetype bStart = j;
            const qsizetype aEnd = DigitsEnd(a, i);
            const qsizetype bEnd = DigitsEnd(b, j);
            while (aStart + 1 < aEnd && a[aStart] == u'0') ++aStart;
            while (bStart + 1 < bEnd && b[bStart] == u'0') ++bStart;
            if (aEnd - aStart != bEnd - bStart) return aEnd - aStart < bEnd - bStart ? -1 : 1;
            if (const int digits = a.sliced(aStart, aEnd - aStart).compare(b.sliced(bStart, bEnd - bStart));
                digits != 0) {
                return digits;
            }
            i = aEnd;
            j = bEnd;
            continue;
        }
        const QChar x = a[i].toCaseFolded();
        const QChar y = b[j].toCaseFolded();
        if (x != y) return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
    // Equal but for leading zeros or case: fewer zeros and upper case first.
    return a.compare(b);
}

}  // namespace skarvo
