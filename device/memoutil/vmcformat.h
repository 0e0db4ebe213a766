// SPDX-License-Identifier: MIT
// The device memo file's byte layout, shared by its reader and writer: signature, tagged
// records {u16 type, u32 length, payload}, and the two attribute blocks. Pure functions over
// bytes, so the desktop side and the fuzzer use exactly what the device library uses.
#pragma once

#include "device/memoutil/memoutil.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dm::memoutil {

constexpr std::string_view kSignature{"VMCE11\x1A", 7};
constexpr size_t kTagSize = 6;
constexpr size_t kAttributesSize = 80;
constexpr size_t kExtensionSize = 18;
constexpr size_t kStatusFileSize = 20;
constexpr uint8_t kExtSignature = 0x53;

// Record types; readers look only at the low byte of the 16-bit type field.
enum RecordType : uint8_t {
    kTagAttributes = 0x10,
    kTagExtension = 0x20,
    kTagBody = 0x80,
    kTagEnd = 0xFE,
};

// What one pass over the records of a file found. A block record of another length keeps its
// first bytes, zero-padded; of several records of one type the last counts.
struct VmcRecords {
    bool hasAttributes = false;
    bool hasExtension = false;
    bool hasBody = false;
    bool hasEnd = false;
    uint8_t attributes[kAttributesSize] = {};
    uint8_t extension[kExtensionSize] = {};
    size_t bodyOffset = 0; // into the scanned bytes
    uint32_t bodyLength = 0;
};

enum class VmcStatus {
    Ok,
    CannotOpen,      // set by the file readers, never by scanVmc
    BadSignature,    // shorter than the signature or not "VMCE11\x1A"
    RecordPastEnd,   // a block or body payload runs past the end of the file
    NoAttributes,
    NoExtension,
    NoBody,
    NoEndTag,        // the records end (or a skipped record jumps) before an end tag
};
const char* describe(VmcStatus status);

// Walks the records up to the end tag. Returns BadSignature, RecordPastEnd or NoEndTag, else
// Ok; which records were present is left for the caller to judge (the header reader needs
// both blocks, the body reader the body).
VmcStatus scanVmc(std::string_view file, VmcRecords& out);
// scanVmc plus the header reader's demands: both blocks and the end tag.
VmcStatus scanVmcHeader(std::string_view file, VmcRecords& out);
// scanVmc plus the body reader's demands: a body record and the end tag.
VmcStatus scanVmcBody(std::string_view file, VmcRecords& out);

void decodeAttributes(const uint8_t* block, tagVMCE_HEADER::Attributes& out);
void decodeExtension(const uint8_t* block, tagVMCE_HEADER::Extension& out);
void encodeAttributes(const tagVMCE_HEADER::Attributes& in, uint8_t* block);
void encodeExtension(const tagVMCE_HEADER::Extension& in, uint8_t* block);

// The whole file as writers emit it: signature, block 1, block 2, body, end tag.
std::string encodeVmc(const tagVMCE_HEADER& header, std::string_view body);

// The status file: a 32-bit 0, selStart, selEnd, scrollPos, zoom.
std::string encodeStatus(const tagVMCE_HEADER& header);
// Takes the view state from up to 20 bytes (missing ones count as 0) and clears `dirty`.
void decodeStatus(std::string_view bytes, tagVMCE_HEADER& header);

} // namespace dm::memoutil
