// SPDX-License-Identifier: MIT
// What a chat window knows of the room it is in, without a display: the participants keyed
// by address (with their faces), how a relayed line is shown (the speaker's face and name, a
// whisper as ">@name", an unknown speaker as "???"), long lines wrapped at spaces, and the
// capture file with its header and participant lines. Texts are CP949 as they came unless a
// name says otherwise.
#pragma once

#include "chat/face.h"
#include "chat/wire.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dm::chat {

struct Participant {
    Identity who;                                 // who.face: 0..10, or kCustomFace
    std::shared_ptr<const FacePixels> customFace; // set when who.face is kCustomFace
};

// The participants of the room, keyed by address, in the order they were first listed.
class Roster {
public:
    enum class Change { None, Added, Updated, Removed };

    // Applies a ChatMember: Present and Changed add or update, Left removes. A custom face whose
    // bitmaps do not check out shows the first built-in face.
    Change apply(MemberKind kind, const Identity& who, bool customFace, const FaceImage& face);
    const Participant* find(std::string_view address) const;
    const std::vector<Participant>& list() const { return m_list; }
    size_t size() const { return m_list.size(); }
    void clear() { m_list.clear(); }

private:
    std::vector<Participant> m_list;
};

// One line of the conversation as the window shows it.
struct ShownLine {
    bool hasFace = false; // false: a notice, or an unknown speaker
    int face = 0;         // built-in face when there is no custom one
    std::shared_ptr<const FacePixels> customFace;
    std::string name; // the name column: chat name, ">@" and the chat name, "???", or empty
    std::string text; // the text column
    bool whisper = false;
};

// A relayed line from `speakerAddress`: a known speaker's line that goes on after the chat
// name with ": " shows the rest under the speaker's face and name; one that goes on with
// "(귓속말)" is a whisper (">@name", the text after "(귓속말)" and its ": "); any other line of a
// known speaker shows whole under the speaker. An unknown speaker's line shows whole as "???".
ShownLine showLine(const Roster& roster, std::string_view speakerAddress, std::string_view line);
// A notice: a line without face or name.
ShownLine showNotice(std::string_view text);
// Our own whisper, shown at once (the host does not echo whispers to the sender).
ShownLine showOwnWhisper(const Participant& me, std::string_view line);

// Breaks `text` into lines no wider than `width` as `measure` tells: at the last space that
// fits (the space is dropped), or between characters where a word alone is too wide. Never
// returns an empty list; an empty text is one empty line.
std::vector<std::u16string> wrapText(std::u16string_view text, int width,
                                      const std::function<int(std::u16string_view)>& measure);

// ---- Capture ("갈무리") ------------------------------------------------------------------------
// The header written when a capture starts: an empty line, "<<<" date, AM/PM mark and time
// "에 기록 시작>>>", "<<<참여자>>>", one line per participant, an empty line. The date and time
// come formatted in the user's locale (UTF-8); the result is CP949 with CRLF line ends.
std::string captureHeader(std::string_view dateUtf8, std::string_view amPmUtf8, std::string_view timeUtf8,
                          const std::vector<Participant>& participants);
// "   chat name,name,address,e-mail" and CRLF.
std::string captureParticipant(const Identity& who);
// A shown line as the capture keeps it: the name column, ": " and the text, or the text alone
// when there is no name; CRLF.
std::string captureLine(const ShownLine& line);

// The capture file: opened for appending (created when missing); every write goes out at once
// so that a full disk is known at the line that did not fit.
class CaptureFile {
public:
    CaptureFile() = default;
    ~CaptureFile();
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    bool open(const std::filesystem::path& path); // false when it cannot be opened or created
    // False when the bytes could not all be written; the file is then closed.
    bool write(std::string_view bytes);
    void close();
    bool isOpen() const { return m_file != nullptr; }

private:
    std::FILE* m_file = nullptr;
};

} // namespace dm::chat
