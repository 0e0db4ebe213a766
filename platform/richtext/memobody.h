// SPDX-License-Identifier: MIT
// The body of a text memo as it is found in memo files. Our desktops and the Windows desktops
// write the rich edit control's RTF, but files from other writers (scripts, older tools, a text
// editor) may carry a byte-order mark or line breaks before the RTF, or plain text. Every such
// body is read as what it is, so that no text is ever taken for an empty memo.
#pragma once

#include "platform/richtext/rtfreader.h"

#include <string_view>

namespace dm::richtext {

enum class MemoBodyFormat {
    Rtf,       // "{\rtf", after any UTF-8 byte-order mark and white space (space, tab, CR, LF)
    Cp949Text, // anything else: plain text in code page 949
    Utf8Text,  // anything else after a UTF-8 byte-order mark (the mark is not part of the text)
};

struct MemoBodyRead {
    MemoBodyFormat format = MemoBodyFormat::Cp949Text;
    RtfStatus rtfStatus = RtfStatus::NotRtf; // for Rtf: Ok, or Damaged with what could be recovered
    RichDocument document;                   // at least one paragraph
};

MemoBodyFormat memoBodyFormat(std::string_view body);
MemoBodyRead readMemoBody(std::string_view body);

} // namespace dm::richtext
