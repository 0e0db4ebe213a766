// SPDX-License-Identifier: MIT
#include "chat/room.h"

#include "platform/cp949.h"

#include <algorithm>

namespace dm::chat {

// The entry is matched by address, so an address appears at most once in the list. Left with an
// unknown address returns None. Any kind other than Present, Changed or Left also returns None and
// leaves the list untouched. An update replaces the whole entry, so an earlier custom face is
// dropped unless this call brings one.
Roster::Change Roster::apply(MemberKind kind, const Identity& who, bool customFace, const FaceImage& face) {
    auto it = std::find_if(m_list.begin(), m_list.end(), [&](const Participant& p) { return p.who.address == who.address; });
    if (kind == MemberKind::Left) {
        if (it == m_list.end()) return Change::None;
        m_list.erase(it);
        return Change::Removed;
    }
    if (kind != MemberKind::Present && kind != MemberKind::Changed) return Change::None;
    // The new entry starts with no pixels. The face checks below leave every entry with face
    // 0..10, or kCustomFace together with pixels.
    Participant p{who, nullptr};
    if (customFace) {
        if (std::optional<FacePixels> pixels = decodeFace(face)) {
            p.customFace = std::make_shared<const FacePixels>(std::move(*pixels));
            p.who.face = kCustomFace;
        } else {
            // Bitmaps that do not decode fall back to the first built-in face. The entry is still
            // added or updated.
            p.who.face = 0;
        }
    } else if (p.who.face < 0 || p.who.face >= kBuiltInFaces) {
        p.who.face = 0;
    }
    if (it == m_list.end()) {
        m_list.push_back(std::move(p));
        return Change::Added;
    }
    *it = std::move(p);
    return Change::Updated;
}

const Participant* Roster::find(std::string_view address) const {
    for (const Participant& p : m_list)
        if (p.who.address == address) return &p;
    return nullptr;
}

namespace {

// The face column only ever holds a built-in index: 11 becomes 0, and the custom pixels travel
// separately in customFace.
ShownLine underFace(const Participant& p) {
    ShownLine s;
    s.hasFace = true;
    s.face = p.who.face == kCustomFace ? 0 : p.who.face;
    s.customFace = p.customFace;
    s.name = p.who.chatName;
    return s;
}

// `line` without `prefix` when it starts with it.
std::optional<std::string_view> after(std::string_view line, std::string_view prefix) {
    // substr clamps to the line's length, so a line shorter than the prefix never matches. An
    // empty prefix always matches.
    if (line.substr(0, prefix.size()) != prefix) return std::nullopt;
    return line.substr(prefix.size());
}

} // namespace

ShownLine showLine(const Roster& roster, std::string_view speakerAddress, std::string_view line) {
    const Participant* p = roster.find(speakerAddress);
    if (!p) {
        ShownLine s;
        s.name = "???";
        s.text = std::string(line);
        return s;
    }
    ShownLine s = underFace(*p);
    s.text = std::string(line);
    // The whole line is the default text. With chat name "Kim": "Kim: hi" shows "hi"; "Kim(귓속말):
    // psst" shows "psst" under ">@Kim"; "Kim waves" stays whole.
    const std::optional<std::string_view> rest = after(line, p->who.chatName);
    if (!rest) return s;
    if (const auto said = after(*rest, ": ")) {
        s.text = std::string(*said);
    } else if (const auto whispered = after(*rest, cp949::fromUtf8("(귓속말)"))) {
        s.whisper = true;
        s.name = ">@" + p->who.chatName;
        // The ": " after the marker is optional. Without it, everything after the marker is shown.
        s.text = std::string(after(*whispered, ": ").value_or(*whispered));
    }
    return s;
}

ShownLine showNotice(std::string_view text) {
    ShownLine s;
    s.text = std::string(text);
    return s;
}

ShownLine showOwnWhisper(const Participant& me, std::string_view line) {
    Roster one;
    // apply with customFace false turns face 11 into 0. This is why the pixels are copied back
    // from `me` after showLine.
    one.apply(MemberKind::Present, me.who, false, {});
    ShownLine s = showLine(one, me.who.address, line);
    s.customFace = me.customFace;
    return s;
}

std::vector<std::u16string> wrapText(std::u16string_view text, int width,
                                     const std::function<int(std::u16string_view)>& measure) {
    std::vector<std::u16string> out;
    while (!text.empty()) {
        // Text that already fits ends the loop. It is added as the last line below.
        if (measure(text) <= width) break;
        // The longest head that fits (widths grow with the head), at least one character.
        size_t fits = 1, tooWide = text.size();
        while (tooWide - fits > 1) {
            const size_t mid = fits + (tooWide - fits) / 2;
            (measure(text.substr(0, mid)) <= width ? fits : tooWide) = mid;
        }
        // Taking fits+1 characters lets a space just past the fitting head count as a break point,
        // since the space itself is dropped. With 1-wide characters, width 10 and "aaaa bbbb
        // cccc": fits is 10, the last space is at 9, the line is "aaaa bbbb", and "cccc" remains.
        const size_t space = text.substr(0, fits + 1).find_last_of(u' ');
        // A space at index 0 would make an empty line. In that case the text is cut between
        // characters instead.
        if (space != std::u16string_view::npos && space > 0) {
            out.emplace_back(text.substr(0, space));
            text.remove_prefix(space + 1);
        } else {
            out.emplace_back(text.substr(0, fits));
            text.remove_prefix(fits);
        }
    }
    // This adds the remainder that fits. It also makes an empty input come back as one empty line.
    if (!text.empty() || out.empty()) out.emplace_back(text);
    return out;
}

std::string captureParticipant(const Identity& who) {
    // Fields are joined as they are, with no quoting. They are CP949 already, so they are appended
    // without conversion.
    return "   " + who.chatName + "," + who.name + "," + who.address + "," + who.email + "\r\n";
}

std::string captureHeader(std::string_view dateUtf8, std::string_view amPmUtf8, std::string_view timeUtf8,
                          const std::vector<Participant>& participants) {
    // Only the header's own text is converted from UTF-8. The participant lines appended below are
    // already CP949.
    std::string out = cp949::fromUtf8("\r\n<<<" + std::string(dateUtf8) + " " + std::string(amPmUtf8) +
                                      std::string(timeUtf8) + "에 기록 시작>>>\r\n<<<참여자>>>\r\n");
    for (const Participant& p : participants) out += captureParticipant(p.who);
    return out + "\r\n";
}

std::string captureLine(const ShownLine& line) {
    return (line.name.empty() ? line.text : line.name + ": " + line.text) + "\r\n";
}

CaptureFile::~CaptureFile() {
    close();
}

bool CaptureFile::open(const std::filesystem::path& path) {
    close();
    // Any earlier file is closed first. Binary append mode writes the CRLFs exactly as given.
    m_file = std::fopen(path.c_str(), "ab");
    return m_file != nullptr;
}

bool CaptureFile::write(std::string_view bytes) {
    if (!m_file) return false;
    // Flushing after every write makes a full disk show up at this line. Closing on failure makes
    // every later write return false and isOpen report false.
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size() || std::fflush(m_file) != 0) {
        close();
        return false;
    }
    return true;
}

void CaptureFile::close() {
    // Closing twice is harmless, because the pointer is cleared either way.
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
}

} // namespace dm::chat
