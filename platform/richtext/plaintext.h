// SPDX-License-Identifier: MIT
// Plain-text bodies: ".txt" files in code page 949 with "\r\n" line ends, and the rule that
// picks RTF or plain text for an imported or exported file by its extension.
#pragma once

#include "platform/richtext/richdocument.h"

#include <string>
#include <string_view>

namespace dm::richtext {

enum class BodyFormat { Rtf, PlainText };

// ".rtf" and ".doc" (in any case) are RTF; every other name is plain text.
BodyFormat bodyFormatForPath(std::string_view path);

// The name a body export of `chosen` format goes to: a name that already ends in ".rtf", ".doc"
// or ".txt" (any case) stays as typed; any other gets ".rtf" or ".txt" added, so that the file
// holds the format the save dialog's type filter chose.
std::string withBodyExtension(std::string_view path, BodyFormat chosen);

// One paragraph per line; "\r\n", "\n" and a lone "\r" all end a line, so a text that ends
// with a line end has an empty last paragraph. Bytes CP949 cannot decode become U+FFFD.
RichDocument readPlainText(std::string_view cp949);

// The same for UTF-8 text (undecodable bytes become U+FFFD).
RichDocument readPlainTextUtf8(std::string_view utf8);

// Paragraphs (and line breaks inside them) joined by "\r\n", no line end after the last;
// characters code page 949 cannot hold become '?', pictures are dropped.
std::string writePlainText(const RichDocument& document);

} // namespace dm::richtext
