// SPDX-License-Identifier: MIT
// Writes a RichDocument as RTF the way the Windows rich edit control streams it out on a
// Korean desktop: code page 949 for text and face names, "\uN?" for characters beyond it,
// "\par" after every paragraph, bullets in the "{\pntext}{\*\pn}" form.
#pragma once

#include "platform/richtext/richdocument.h"

#include <string>

namespace dm::richtext {

struct RtfWriteOptions {
    // false: the control's "RTF without objects" mode: pictures are dropped, text and
    // formatting kept (bodies that go to the handheld).
    bool objects = true;
    std::string defaultFont = "굴림"; // face of runs that name none (UTF-8)
    int defaultHalfPoints = 20;       // size of runs that give none
};

std::string writeRtf(const RichDocument& document, const RtfWriteOptions& options = {});

// A body as the handheld gets it: read and written again in the "without objects" mode, so
// pictures and embedded objects are gone and text and formatting stay. Empty when `rtf` is not
// RTF at all (an empty body included).
std::string rtfWithoutObjects(std::string_view rtf);

} // namespace dm::richtext
