#include "app/hot_spot.h"

#include <QAction>
#include <QLineEdit>
#include <QStyle>

#include <memory>

#include "base/error.h"
#include "conversion/parse_int32.h"

namespace skarvo {
namespace {

constexpr const char* MarkName = "NotANumberMark";

QAction* MarkOf(const QLineEdit& field) { return field.findChild<QAction*>(QLatin1String(MarkName)); }

}  // namespace

bool OriginTextParses(std::string_view text) {
    try {
        ParseInt32(text);
        return true;
    } catch (const Error&) {
        return false;
    }
}

void MarkOriginField(QLineEdit& field, bool parses, const QString& warning) {
    QAction* mark = MarkOf(field);
    if (parses) {
        // The field owns the mark; destroying it takes it off the field.
        std::unique_ptr<QAction> gone(mark);
        field.setToolTip({});
        return;
    }
    if (mark == nullptr) {
        mark = field.addAction(field.style()->standardIcon(QStyle::SP_MessageBoxWarning), QLineEdit::TrailingPosition);
        mark->setObjectName(QLatin1String(MarkName));
    }
    mark->setToolTip(warning);
    field.setToolTip(warning);
}

bool OriginFieldMarked(const QLineEdit& field) { return MarkOf(field) != nullptr; }

}  // namespace skarvo
