// SPDX-License-Identifier: MIT
#include "platform/richtext/richdocument.h"

namespace dm::richtext {

std::u16string Paragraph::text() const {
    std::u16string out;
    // A picture run adds one U+FFFC whatever its text holds.
    for (const Run& run : runs) out += run.picture ? std::u16string(1, u'\uFFFC') : run.text;
    return out;
}

void RichDocument::appendText(std::u16string_view text, const CharFormat& format) {
    // Empty text makes no run at all, so no empty run is left behind.
    if (!text.empty()) textRunAtEnd(format) += text;
}

std::u16string& RichDocument::textRunAtEnd(const CharFormat& format, size_t runsToExpect) {
    // Text appended to a document without paragraphs opens its first one.
    if (paragraphs.empty()) paragraphs.emplace_back();
    auto& runs = paragraphs.back().runs;
    // Text merges only into a text run of the same format; a picture run never takes text.
    if (!runs.empty() && !runs.back().picture && runs.back().format == format) return runs.back().text;
    // A paragraph holds a handful of runs: room for them at once, each made in place.
    if (runs.empty()) runs.reserve(runsToExpect);
    Run& run = runs.emplace_back();
    run.format = format;
    return run.text;
}

std::u16string RichDocument::plainText() const {
    std::u16string out;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        // '\n' goes between paragraphs only, none after the last, so a single empty paragraph
        // gives "".
        if (i) out += u'\n';
        out += paragraphs[i].text();
    }
    return out;
}

} // namespace dm::richtext
