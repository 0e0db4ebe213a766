// SPDX-License-Identifier: MIT
// Small builders for device memo files in tests: a filled-in header and hand-made records.
#pragma once

#include "device/memoutil/vmcformat.h"
#include "platform/le.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace dm::memoutil::test {

// Every field is nonzero and distinctive, including a negative syncedPartner2 and the high bit of
// flags, so a dropped or swapped field shows up in comparisons. kind sits in the second byte, and
// the extension signature and size are valid.
inline tagVMCE_HEADER sampleHeader() {
    tagVMCE_HEADER h{};
    h.attr.kind = uint32_t(VMCE_KIND_DRAWING) << 8;
    for (int i = 0; i < 16; ++i) h.attr.guid[i] = uint8_t(0xA0 + i);
    for (int i = 0; i < 20; ++i) h.attr.reserved[i] = uint8_t(i + 1);
    h.attr.colour = 0x01336699;
    h.attr.created = 45000.25;
    h.attr.modified = 45001.5;
    h.attr.syncedPartner1 = 45000.75;
    h.attr.syncedPartner2 = -1.125;
    h.attr.flags = 0x80000011;
    h.ext.extSignature = kExtSignature;
    h.ext.extSize = kExtensionSize;
    h.ext.alarmTime = 45002.0625;
    h.ext.alarmLead = 3;
    return h;
}

// Writes a 6-byte tag: the u16 type, then the u32 length, both little-endian. The length need not
// match any payload, which lets tests build damaged files.
inline std::string tag(uint16_t type, uint32_t length) {
    std::string out;
    le::appendU16(out, type);
    le::appendU32(out, length);
    return out;
}

// A record whose tag states the payload's own length.
inline std::string record(uint16_t type, const std::string& payload) { return tag(type, uint32_t(payload.size())) + payload; }

// Encodes the attributes into a zeroed block of exactly kAttributesSize bytes; extensionBlock
// below does the same for the extension.
inline std::string attributesBlock(const tagVMCE_HEADER& h) {
    std::string block(kAttributesSize, '\0');
    encodeAttributes(h.attr, reinterpret_cast<uint8_t*>(block.data()));
    return block;
}

inline std::string extensionBlock(const tagVMCE_HEADER& h) {
    std::string block(kExtensionSize, '\0');
    encodeExtension(h.ext, reinterpret_cast<uint8_t*>(block.data()));
    return block;
}

// A tag of type kTagEnd with length 0, built once and shared.
inline const std::string& endTag() {
    static const std::string end = tag(kTagEnd, 0);
    return end;
}

// Compares the attribute and extension fields one by one, so struct padding plays no part. The
// doubles are compared exactly, so they must survive the file bit for bit. Path and view state are
// not compared here.
inline void expectSameAttributes(const tagVMCE_HEADER& a, const tagVMCE_HEADER& b) {
    EXPECT_EQ(a.attr.kind, b.attr.kind);
    EXPECT_EQ(0, std::memcmp(a.attr.guid, b.attr.guid, 16));
    EXPECT_EQ(0, std::memcmp(a.attr.reserved, b.attr.reserved, 20));
    EXPECT_EQ(a.attr.colour, b.attr.colour);
    EXPECT_EQ(a.attr.created, b.attr.created);
    EXPECT_EQ(a.attr.modified, b.attr.modified);
    EXPECT_EQ(a.attr.syncedPartner1, b.attr.syncedPartner1);
    EXPECT_EQ(a.attr.syncedPartner2, b.attr.syncedPartner2);
    EXPECT_EQ(a.attr.flags, b.attr.flags);
    EXPECT_EQ(a.ext.extSignature, b.ext.extSignature);
    EXPECT_EQ(a.ext.zero, b.ext.zero);
    EXPECT_EQ(a.ext.extSize, b.ext.extSize);
    EXPECT_EQ(a.ext.alarmTime, b.ext.alarmTime);
    EXPECT_EQ(a.ext.alarmLead, b.ext.alarmLead);
}

} // namespace dm::memoutil::test
