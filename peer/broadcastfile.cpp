// SPDX-License-Identifier: MIT
#include "peer/broadcastfile.h"

#include "platform/asciicase.h"
#include "platform/cp949.h"

#include <algorithm>
#include <unordered_map>

namespace dm::peer {

// A single pass with no recursion. For example, two backslashes followed by n become one backslash
// and a line feed, and a trailing lone backslash is kept.
std::string unescapeBroadcastText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == 'r')) {
            out += text[i + 1] == 'n' ? '\n' : '\r';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::optional<BroadcastRequest> readBroadcastFile(const IniDocument& file) {
    // Only a Count above 0 leads anywhere; a missing Count gives 0.
    const int count = file.intValue("Destination", "Count", 0);
    if (count <= 0) return std::nullopt;
    const std::string type = file.value("Content", "Type");
    BroadcastRequest request;
    if (equalsIgnoreCase(type, "File")) {
        request.content = BroadcastRequest::Content::File;
        request.file = file.value("Content", "File");
    } else if (equalsIgnoreCase(type, "Text")) {
        request.content = BroadcastRequest::Content::Text;
        // Cut as Windows desktops read it (whole characters), then the escapes.
        const std::string bytes = cp949::fromUtf8(file.value("Content", "Text"));
        // The text is cut before the escapes are turned into line ends, so each "\n" counts as two
        // bytes toward the 1023-byte limit.
        request.text = unescapeBroadcastText(cp949::toUtf8(cp949::truncate(bytes, kMaxBroadcastText)));
    } else {
        return std::nullopt;
    }
    // A count can say anything; there are never more destinations than keys in the section.
    std::unordered_map<std::string, std::string> keys;
    // If a key appears twice, emplace keeps its first value.
    for (auto& [key, value] : file.entries("Destination")) keys.emplace(std::move(key), std::move(value));
    // keys.size() includes the Count key itself. So Count=1000 with keys Count, 1 and 2 looks up
    // "1" through "3".
    const size_t wanted = std::min(size_t(count), keys.size());
    for (size_t i = 1; i <= wanted; ++i) {
        const auto found = keys.find(std::to_string(i));
        // A missing or empty number is skipped rather than ending the list, so Count=3 with 1 and
        // 3 set yields two destinations.
        if (found != keys.end() && !found->second.empty()) request.destinations.push_back(cp949::fromUtf8(found->second));
    }
    return request;
}

} // namespace dm::peer
