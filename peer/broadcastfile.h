// SPDX-License-Identifier: MIT
// The broadcast file "deskmemoBC.ini" in the app home: another program writes a memo's content
// and its destinations into it and asks the running desktop (over the session bus, or with
// `deskmemo --broadcast`) to send that memo without the recipient dialog.
//
//   [Destination]          Count=N, then 1=address ... N=address
//   [Content]              Type=File (File=path of an .rtf or text file) or Type=Text
//                          (Text=the memo's text; the two characters \n and \r stand for a
//                          line feed and a carriage return, at most 1023 bytes are read)
#pragma once

#include "platform/inifile.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dm::peer {

inline constexpr const char* kBroadcastFileName = "deskmemoBC.ini";
// Windows desktops read the text into a buffer of 1024 bytes.
inline constexpr size_t kMaxBroadcastText = 1023;

struct BroadcastRequest {
    enum class Content { File, Text };
    Content content = Content::Text;
    std::string file; // Content::File: the path (UTF-8)
    std::string text; // Content::Text: the text (UTF-8), escapes turned into line ends
    std::vector<std::string> destinations; // addresses (CP949), empty keys left out
};

// The memo the file describes; nullopt when there is nothing to do: "Count" is missing or not
// above 0, or "Type" is neither "File" nor "Text" (either case). "Count" is believed only as far
// as the section has keys at all.
std::optional<BroadcastRequest> readBroadcastFile(const IniDocument& file);

// "\n" and "\r" (backslash and letter) become a line feed and a carriage return; every other
// backslash stays as it is.
std::string unescapeBroadcastText(std::string_view text);

} // namespace dm::peer
