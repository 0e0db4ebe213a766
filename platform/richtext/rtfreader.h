// SPDX-License-Identifier: MIT
// Reads RTF as the Windows rich edit control writes it (and as other word processors write it)
// into a RichDocument. Text bytes are decoded by the code page of their font; "\uN" characters
// with their "\ucN" fallbacks, the font and colour tables, character and paragraph formatting,
// bullets and list labels, table cells, tabs and line breaks are understood; everything else is
// skipped.
#pragma once

#include "platform/richtext/richdocument.h"

#include <string_view>

namespace dm::richtext {

enum class RtfStatus {
    Ok,
    NotRtf,  // the input does not start with "{\rtf": nothing was read
    Damaged, // malformed (unbalanced braces, truncated escapes, "\bin" beyond the end ...):
             // the text that could be recovered is in the document
};

struct RtfReadResult {
    RtfStatus status = RtfStatus::NotRtf;
    RichDocument document; // at least one paragraph, also for NotRtf
};

// Never allocates more than a small multiple of the input's size and never recurses; groups
// nested deeper than kMaxGroupDepth are read in the formatting of the deepest tracked group.
RtfReadResult readRtf(std::string_view rtf);

constexpr int kMaxGroupDepth = 256;

} // namespace dm::richtext
