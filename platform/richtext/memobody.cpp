// SPDX-License-Identifier: MIT
#include "platform/richtext/memobody.h"

#include "platform/richtext/plaintext.h"

namespace dm::richtext {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// substr clamps to the body's length, so a body shorter than the mark simply does not match.
bool startsWithBom(std::string_view body) { return body.substr(0, kUtf8Bom.size()) == kUtf8Bom; }

// Where the RTF starts (past a byte-order mark and white space), or npos for no RTF.
size_t rtfStart(std::string_view body) {
    size_t at = startsWithBom(body) ? kUtf8Bom.size() : 0;
    // A body of nothing but space, tab, CR and LF gives npos here and so counts as no RTF; substr
    // also clamps, so a remainder shorter than five bytes fails the compare.
    at = body.find_first_not_of(" \t\r\n", at);
    if (at == std::string_view::npos || body.substr(at, 5) != "{\\rtf") return std::string_view::npos;
    return at;
}

} // namespace

MemoBodyFormat memoBodyFormat(std::string_view body) {
    // The RTF test comes first, so a byte-order mark followed by "{\rtf" reads as RTF, not as
    // UTF-8 text.
    if (rtfStart(body) != std::string_view::npos) return MemoBodyFormat::Rtf;
    return startsWithBom(body) ? MemoBodyFormat::Utf8Text : MemoBodyFormat::Cp949Text;
}

MemoBodyRead readMemoBody(std::string_view body) {
    MemoBodyRead read;
    read.format = memoBodyFormat(body);
    switch (read.format) {
    case MemoBodyFormat::Rtf: {
        // readRtf needs its '{' at offset 0, so the mark and the white space before it are cut off
        // here.
        RtfReadResult rtf = readRtf(body.substr(rtfStart(body)));
        read.rtfStatus = rtf.status;
        read.document = std::move(rtf.document);
        break;
    }
    // The mark is cut before decoding so that it does not become a character of the first line.
    case MemoBodyFormat::Utf8Text: read.document = readPlainTextUtf8(body.substr(kUtf8Bom.size())); break;
    case MemoBodyFormat::Cp949Text: read.document = readPlainText(body); break;
    }
    return read;
}

} // namespace dm::richtext
