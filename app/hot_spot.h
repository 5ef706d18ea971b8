#pragma once

#include <QString>

#include <string_view>

class QLineEdit;

namespace skarvo {

// Whether a conversion reads an origin field's text as a number; one that
// does not means the centre.
bool OriginTextParses(std::string_view text);

// Marks a field whose text does not parse, its text red and a tooltip that
// says what will be used instead; a field that parses is unmarked.
void MarkOriginField(QLineEdit& field, bool parses, const QString& warning);
// Whether the field carries the mark.
bool OriginFieldMarked(const QLineEdit& field);

}  // namespace skarvo
