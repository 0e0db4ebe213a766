// SPDX-License-Identifier: MIT
#include "shell/manager/managerrows.h"

#include "platform/cp949.h"
#include "shell/manager/managertexts.h"

#include <algorithm>

namespace dm::manager {

// A visible memo gets the fixed marker text. A hidden one gets a marker built by converting CP949
// bytes to UTF-8 on every call.
std::string visibilityMarker(bool hidden) {
    if (!hidden) return text::kVisibleMarker;
    return "(" + cp949::toUtf8("\xA1\xA9\xA1\xA9") + ")";
}

std::string rowText(bool hidden, memowindow::Stacking stacking, const std::string& summary) {
    std::string line = summary;
    // Newlines become spaces so each row stays on one line, so "a\nb" shows as "a b". The empty
    // check runs after this, so only a truly empty summary shows the no-content text.
    std::replace(line.begin(), line.end(), '\n', ' ');
    if (line.empty()) line = text::kNoContent;
    const char* sign = stacking == memowindow::Stacking::Bottom ? "↘" : stacking == memowindow::Stacking::Top ? "♂" : "⇔";
    return visibilityMarker(hidden) + sign + ": " + line;
}

// The help button's text is the fixed help text, then the hidden marker, then its label, so the
// marker in the help always matches the one the rows use.
std::string helpText() { return std::string(text::kHelpText) + visibilityMarker(true) + text::kHelpHiddenSuffix; }

} // namespace dm::manager
