// SPDX-License-Identifier: MIT
#include "platform/richtext/richdocument.h"

namespace dm::richtext {

std::u16string Paragraph::text() const {
    std::u16string out;
    for (const Run& run : runs) out += run.picture ? std::u16string(1, u'\uFFFC') : run.text;
    return out;
}

void RichDocument::appendText(std::u16string_view text, const CharFormat& format) {
    if (text.empty()) return;
    if (paragraphs.empty()) paragraphs.emplace_back();
    auto& runs = paragraphs.back().runs;
    if (!runs.empty() && !runs.back().picture && runs.back().format == format) {
        runs.back().text += text;
        return;
    }
    Run run;
    run.text = text;
    run.format = format;
    runs.push_back(std::move(run));
}

std::u16string RichDocument::plainText() const {
    std::u16string out;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        if (i) out += u'\n';
        out += paragraphs[i].text();
    }
    return out;
}

} // namespace dm::richtext
