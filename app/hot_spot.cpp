#include "app/hot_spot.h"

#include <QLineEdit>
#include <QPalette>
#include <QVariant>

#include "base/error.h"
#include "conversion/parse_int32.h"

namespace skarvo {
namespace {

constexpr const char* MarkProperty = "notANumber";

}  // namespace

bool OriginTextParses(std::string_view text) {
    try {
        ParseInt32(text);
        return true;
    } catch (const Error&) {
        return false;
    }
}

// The text itself turns red: a sign inside a field this narrow would hide
// the very text that is wrong.
void MarkOriginField(QLineEdit& field, bool parses, const QString& warning) {
    field.setProperty(MarkProperty, !parses);
    field.setToolTip(parses ? QString() : warning);
    QPalette palette = field.parentWidget() != nullptr ? field.parentWidget()->palette() : field.palette();
    if (!parses) {
        palette.setColor(QPalette::Text, QColor(220, 30, 30));
    }
    field.setPalette(palette);
}

bool OriginFieldMarked(const QLineEdit& field) { return field.property(MarkProperty).toBool(); }

}  // namespace skarvo
