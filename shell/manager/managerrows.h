// SPDX-License-Identifier: MIT
// The memo manager's rows without a display: the visibility marker, the stacking sign and the
// summary joined into one line, and the help text.
#pragma once

#include "shell/memowindow/memorules.h"

#include <string>

namespace dm::manager {

// "(⊙⊙)" for a visible memo; for a hidden one "(", twice the character CP949 codes as 0xA1A9, ")".
std::string visibilityMarker(bool hidden);
// "%s↘: %s", "%s♂: %s" or "%s⇔: %s" of the marker and the summary; the summary's lines are
// joined by spaces, and an empty summary is "(내용없음)".
std::string rowText(bool hidden, memowindow::Stacking stacking, const std::string& summary);
// The text of the help button, ending with the hidden marker's line.
std::string helpText();

} // namespace dm::manager
