// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the memo body reader: every body reads as something, and a body read
// as text keeps one paragraph per line.
#include "platform/richtext/memobody.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dm::richtext;
    std::string_view body(reinterpret_cast<const char*>(data), size);
    MemoBodyRead read = readMemoBody(body);
    if (read.document.paragraphs.empty() || read.format != memoBodyFormat(body)) __builtin_trap();
    if (read.format == MemoBodyFormat::Rtf) return 0;
    size_t lineEnds = 0;
    for (size_t i = 0; i < body.size(); ++i)
        if (body[i] == '\n' || (body[i] == '\r' && (i + 1 == body.size() || body[i + 1] != '\n'))) ++lineEnds;
    if (read.document.paragraphs.size() != lineEnds + 1) __builtin_trap();
    return 0;
}
