// SPDX-License-Identifier: MIT
#include "platform/richtext/plaintext.h"

#include "platform/asciicase.h"
#include "platform/cp949.h"


namespace dm::richtext {

namespace {
// The extension of the file name in `path` (from its last '.'), in lower case; empty without one.
std::string extensionOf(std::string_view path) {
    // Only '/' separates folders, so a dot in a folder name is never taken: "a.b/memo" gives
    // "memo", no dot, no extension.
    size_t slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos) return {};
    // The dot is kept, so "Memo.RTF" gives ".rtf", which is what the callers compare with.
    return asciiLowered(name.substr(dot));
}
} // namespace

BodyFormat bodyFormatForPath(std::string_view path) {
    const std::string ext = extensionOf(path);
    // A name without an extension is plain text.
    return ext == ".rtf" || ext == ".doc" ? BodyFormat::Rtf : BodyFormat::PlainText;
}

std::string withBodyExtension(std::string_view path, BodyFormat chosen) {
    const std::string ext = extensionOf(path);
    if (ext == ".rtf" || ext == ".doc" || ext == ".txt") return std::string(path);
    std::string out(path);
    // Dropping a trailing dot keeps "memo." from becoming "memo..txt"; it becomes "memo.txt".
    if (!out.empty() && out.back() == '.') out.pop_back(); // "memo." means "memo"
    return out + (chosen == BodyFormat::Rtf ? ".rtf" : ".txt");
}

namespace {
RichDocument readLines(const std::u16string& text) {
    RichDocument doc;
    doc.paragraphs.emplace_back();
    size_t start = 0;
    // Running to i == size closes the text after the last line end as the last paragraph; an empty
    // text gives one empty paragraph.
    for (size_t i = 0; i <= text.size(); ++i) {
        bool end = i == text.size();
        if (!end && text[i] != '\r' && text[i] != '\n') continue;
        std::u16string line = text.substr(start, i - start);
        // Control characters other than tab have no place in a memo's text.
        std::erase_if(line, [](char16_t c) { return c < 0x20 && c != '\t'; });
        // appendText adds nothing for an empty line, so an empty line is a paragraph without runs.
        doc.appendText(line, CharFormat());
        if (end) break;
        // "\r\n" counts as one line end: "a\r\nb" gives two paragraphs, "a\r\r" three.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
        // A paragraph opens only after a line end, so paragraphs always number line ends plus one.
        doc.paragraphs.emplace_back();
    }
    return doc;
}
} // namespace

RichDocument readPlainText(std::string_view cp949) { return readLines(cp949::toUtf16(cp949)); }

RichDocument readPlainTextUtf8(std::string_view utf8) { return readLines(cp949::utf8ToUtf16(utf8)); }

std::string writePlainText(const RichDocument& document) {
    std::u16string text;
    for (size_t i = 0; i < document.paragraphs.size(); ++i) {
        if (i) text += u"\r\n";
        for (const Run& run : document.paragraphs[i].runs) {
            if (run.picture) continue;
            for (char16_t c : run.text) {
                // A soft line break is written as a hard one, so read back it becomes a paragraph
                // break.
                if (c == kLineSeparator) text += u"\r\n";
                else text += c;
            }
        }
    }
    return cp949::fromUtf16(text);
}

} // namespace dm::richtext
