// SPDX-License-Identifier: MIT
// Percent-encoding of the form fields sent to the directory and update servers, and decoding of
// the values they return. Buffers are malloc'd; release them with CfxFreeEncodeTextData.
#pragma once

#include "netcomp/xmlcomponent_export.h"

// A new NUL-terminated copy of text in which every byte other than 'A'..'~', '0'..'9', '&', '-',
// '.' and '=' is written "%xx" (lower-case hex; space and bytes >= 0x80 included). Null when
// text is null or empty, or when memory runs out.
XMLCOMPONENT_EXPORT char* CfxEncodeTextData(const char* text);
// A new decoded copy of text: "%xx" (either case) becomes that byte, '+' a space; a '%' not
// followed by two hex digits stays as it is. Leading and trailing whitespace is removed from the
// result. Null when text is null or memory runs out.
XMLCOMPONENT_EXPORT char* CfxDecodeTextData(const char* text);
// Frees a result of either function; null is accepted.
XMLCOMPONENT_EXPORT void CfxFreeEncodeTextData(char* data);
