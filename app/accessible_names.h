#pragma once

namespace skarvo {

class TForm1;

// Gives every control a name that a screen reader can say and, where the
// name alone does not tell, a description; and the option groups and
// Convert their mnemonics.
void NameForAccessibility(TForm1& form);

}  // namespace skarvo
