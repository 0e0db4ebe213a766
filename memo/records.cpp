// SPDX-License-Identifier: MIT
#include "memo/records.h"

#include "platform/cp949.h"
#include "platform/le.h"

#include <algorithm>
#include <cstring>

namespace dm::memo {
namespace {
// Converts the Hangul text to CP949, then appends the three-character version, the 0x1A byte and a
// NUL. The NUL is appended as a char, so it counts in the string's size; with 12 CP949 bytes of
// Hangul the result is the 17 bytes of kMagicSize.
std::string makeMagic(std::string_view hangulUtf8, std::string_view version) {
    std::string m = cp949::fromUtf8(hangulUtf8);
    m += version;
    m += '\x1A';
    m += '\0';
    return m;
}
} // namespace

// Built once, on the first call. The static string outlives every returned view, so callers may
// keep the string_view.
std::string_view textMagicV11() {
    static const std::string m = makeMagic("코반메모파일", "1.1");
    return m;
}
std::string_view textMagicV10() {
    static const std::string m = makeMagic("코반메모파일", "1.0");
    return m;
}
std::string_view inkMagic() {
    static const std::string m = makeMagic("코반잉크파일", "1.0");
    return m;
}

// Zeroes all 80 bytes first, so the padding at 44 and the pointer slot at 76 come out zero, since
// no field writes them. Each value then goes in little-endian at its offset; for example, colour
// fills bytes 40..43 and created fills the eight bytes 48..55.
void encodeHeader(const MemoHeader& h, uint8_t* out) {
    using namespace header_offset;
    std::memset(out, 0, kHeaderSize);
    le::putI32(out + kind, h.kind);
    // The GUID's 16 bytes are copied as they stand, with no change of byte order.
    std::memcpy(out + id, h.id.bytes.data(), 16);
    le::putI32(out + iconified, h.iconified);
    le::putI32(out + left, h.left);
    le::putI32(out + top, h.top);
    le::putI32(out + width, h.width);
    le::putI32(out + height, h.height);
    le::putU32(out + colour, h.colour);
    le::putF64(out + created, h.created);
    le::putF64(out + modified, h.modified);
    le::putI32(out + changed, h.changed);
    le::putU32(out + flags, h.flags);
    le::putI32(out + recipientCount, h.recipientCount);
}

// Padding and pointer slot are skipped, so nonzero bytes there in a file are dropped, and a
// re-encode writes zeros.
MemoHeader decodeHeader(const uint8_t* in) {
    using namespace header_offset;
    MemoHeader h;
    h.kind = le::getI32(in + kind);
    std::memcpy(h.id.bytes.data(), in + id, 16);
    h.iconified = le::getI32(in + iconified);
    h.left = le::getI32(in + left);
    h.top = le::getI32(in + top);
    h.width = le::getI32(in + width);
    h.height = le::getI32(in + height);
    h.colour = le::getU32(in + colour);
    h.created = le::getF64(in + created);
    h.modified = le::getF64(in + modified);
    h.changed = le::getI32(in + changed);
    h.flags = le::getU32(in + flags);
    h.recipientCount = le::getI32(in + recipientCount);
    return h;
}

// The four fields tile the record with no gap (0+128, 128+64, 192+128 and 320+128 end at 448), so
// no memset is needed. Each field's bytes come from the CP949 field writer.
void encodeParty(const MemoParty& p, uint8_t* out) {
    using namespace party_field;
    cp949::writeField(out + addressOffset, addressWidth, p.address);
    cp949::writeField(out + userIdOffset, userIdWidth, p.userId);
    cp949::writeField(out + nameOffset, nameWidth, p.name);
    cp949::writeField(out + emailOffset, emailWidth, p.email);
}

MemoParty decodeParty(const uint8_t* in) {
    using namespace party_field;
    return {cp949::readField(in + addressOffset, addressWidth), cp949::readField(in + userIdOffset, userIdWidth),
            cp949::readField(in + nameOffset, nameWidth), cp949::readField(in + emailOffset, emailWidth)};
}

// A RecipientState is the state byte followed by the first three MemoParty fields.
void encodeRecipientState(const RecipientState& r, uint8_t* out) {
    using namespace party_field;
    // After the state byte every party offset shifts by one, and the email field is left out. The
    // name then ends at 1+192+128 = 321, which is kRecipientStateSize.
    out[0] = r.state;
    cp949::writeField(out + 1 + addressOffset, addressWidth, r.address);
    cp949::writeField(out + 1 + userIdOffset, userIdWidth, r.userId);
    cp949::writeField(out + 1 + nameOffset, nameWidth, r.name);
}

RecipientState decodeRecipientState(const uint8_t* in) {
    using namespace party_field;
    return {in[0], cp949::readField(in + 1 + addressOffset, addressWidth),
            cp949::readField(in + 1 + userIdOffset, userIdWidth), cp949::readField(in + 1 + nameOffset, nameWidth)};
}

void encodeState(const MemoState& s, uint8_t* out) {
    using namespace state_offset;
    // Clears the three bytes after the one-byte tag and the pointer slot at 40, since no field
    // writes them.
    std::memset(out, 0, kStateSize);
    out[tag] = s.tag;
    le::putI32(out + size, s.size);
    le::putI32(out + locked, s.locked);
    le::putI32(out + zOrder, s.zOrder);
    le::putF64(out + alarmTime, s.alarmTime);
    le::putI32(out + alarmLead, s.alarmLead);
    le::putI32(out + desktopColour, s.desktopColour);
    le::putI32(out + hidden, s.hidden);
    le::putI32(out + partyCount, s.partyCount);
    le::putI32(out + selStart, s.selStart);
    le::putI32(out + selEnd, s.selEnd);
    le::putI32(out + firstLine, s.firstLine);
    le::putI32(out + alpha, s.alpha);
}

void decodeState(const uint8_t* in, size_t length, MemoState& s) {
    // Overlay the bytes on the current record, as a raw read into the structure would.
    uint8_t raw[kStateSize];
    // Starting raw from the current record means bytes past `length` decode back to their old
    // values. An 8-byte 1.0 record supplies only the tag, three spare bytes and size, so locked
    // through alpha stay as they were. A length over 60 is cut to 60, and a length of 0 changes
    // nothing.
    encodeState(s, raw);
    std::memcpy(raw, in, std::min(length, kStateSize));
    using namespace state_offset;
    s.tag = raw[tag];
    s.size = le::getI32(raw + size);
    s.locked = le::getI32(raw + locked);
    s.zOrder = le::getI32(raw + zOrder);
    s.alarmTime = le::getF64(raw + alarmTime);
    s.alarmLead = le::getI32(raw + alarmLead);
    s.desktopColour = le::getI32(raw + desktopColour);
    s.hidden = le::getI32(raw + hidden);
    s.partyCount = le::getI32(raw + partyCount);
    s.selStart = le::getI32(raw + selStart);
    s.selEnd = le::getI32(raw + selEnd);
    s.firstLine = le::getI32(raw + firstLine);
    s.alpha = le::getI32(raw + alpha);
}

} // namespace dm::memo
