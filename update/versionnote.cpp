// SPDX-License-Identifier: MIT
#include "update/versionnote.h"

#include <cstring>
#include <fstream>
#include <vector>

namespace dm::update {
namespace {

// The ELF section type of note sections.
constexpr uint32_t kNoteSection = 7; // SHT_NOTE
// Note sections larger than 1 MiB are skipped before anything is allocated.
constexpr uint32_t kMaxNotesSize = 1 << 20;

// These readers assemble the bytes little-endian explicitly, so the result does not depend on the
// host's byte order.
uint32_t le32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t le64(const unsigned char* p) { return uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32; }
uint16_t le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

// Note names and descriptors are padded to 4 bytes: a nameSize of 8 stays 8, and a nameSize of 5
// becomes 8.
uint64_t alignedTo4(uint64_t n) { return (n + 3) & ~uint64_t(3); }

// The version in a run of notes, or nullopt.
std::optional<Version> findNote(const std::vector<unsigned char>& notes) {
    uint64_t at = 0;
    // Each note starts with a 12-byte header. Because next is checked against the size before `at`
    // moves, `at` never passes the end and the subtraction cannot wrap.
    while (notes.size() - at >= 12) {
        const uint32_t nameSize = le32(&notes[at]);
        const uint32_t descSize = le32(&notes[at + 4]);
        const uint32_t type = le32(&notes[at + 8]);
        const uint64_t name = at + 12;
        const uint64_t desc = name + alignedTo4(nameSize);
        const uint64_t next = desc + alignedTo4(descSize);
        // One note that runs past the section's end abandons the whole section.
        if (next > notes.size()) return std::nullopt;
        // Other notes in the section, such as those of other owners or types, are stepped over.
        if (type == 1 && nameSize == 8 && descSize == 16 && std::memcmp(&notes[name], "Vantrel", 8) == 0) {
            Version version{};
            for (size_t i = 0; i < 4; ++i) version[i] = le32(&notes[desc + 4 * i]);
            return version;
        }
        at = next;
    }
    return std::nullopt;
}

} // namespace

std::optional<Version> readVersionNote(uint64_t fileSize, const ReadAt& read) {
    unsigned char ident[64] = {};
    // 52 bytes is the smallest (32-bit) header. The first 16 bytes hold the magic, the class (byte
    // 4) and the byte order (byte 5).
    if (fileSize < 52 || !read(0, ident, 16)) return std::nullopt;
    if (std::memcmp(ident, "\x7f" "ELF", 4) != 0 || ident[5] != 1 /* little-endian */) return std::nullopt;
    const bool wide = ident[4] == 2;
    if (!wide && ident[4] != 1) return std::nullopt;
    const size_t headerSize = wide ? 64 : 52;
    // Reads the whole header into the same 64-byte buffer, which fits the larger 64-bit header.
    if (fileSize < headerSize || !read(0, ident, headerSize)) return std::nullopt;

    // These are the section header table's offset, entry size and entry count, read at the class's
    // offsets.
    const uint64_t sectionTable = wide ? le64(ident + 0x28) : le32(ident + 0x20);
    const uint16_t entrySize = le16(ident + (wide ? 0x3A : 0x2E));
    const uint16_t count = le16(ident + (wide ? 0x3C : 0x30));
    const size_t minimumEntry = wide ? 64 : 40;
    // The product is computed in 64 bits, and fileSize - sectionTable cannot wrap because the
    // offset was checked first. 100 entries of 64 bytes need 6400 bytes after the table offset.
    if (count == 0 || entrySize < minimumEntry || sectionTable > fileSize ||
        uint64_t(count) * entrySize > fileSize - sectionTable)
        return std::nullopt;

    for (uint16_t i = 0; i < count; ++i) {
        unsigned char entry[64];
        // Only the fields both classes need are read; a larger entrySize just widens the stride
        // between entries.
        if (!read(sectionTable + uint64_t(i) * entrySize, entry, minimumEntry)) return std::nullopt;
        if (le32(entry + 4) != kNoteSection) continue;
        const uint64_t offset = wide ? le64(entry + 0x18) : le32(entry + 0x10);
        const uint64_t size = wide ? le64(entry + 0x20) : le32(entry + 0x14);
        // A note section with bad bounds is skipped, not fatal; a later section may still carry
        // the version.
        if (size == 0 || size > kMaxNotesSize || offset > fileSize || size > fileSize - offset) continue;
        std::vector<unsigned char> notes(size);
        if (!read(offset, notes.data(), notes.size())) continue;
        if (auto version = findNote(notes)) return version;
    }
    return std::nullopt;
}

std::optional<Version> readVersionNote(const std::filesystem::path& file) {
    std::error_code ec;
    // The error_code overloads report failure through ec instead of throwing.
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    const uint64_t size = std::filesystem::file_size(file, ec);
    if (ec) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return readVersionNote(size, [&in](uint64_t offset, void* out, size_t n) {
        // Clears eof and fail left by an earlier short read; otherwise every later seek and read
        // would fail.
        in.clear();
        in.seekg(std::streamoff(offset));
        return in.read(static_cast<char*>(out), std::streamsize(n)) && size_t(in.gcount()) == n;
    });
}

} // namespace dm::update
