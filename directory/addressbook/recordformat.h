// SPDX-License-Identifier: MIT
// The record stream of the address book (VelPad.hdr, its working copy) and of the directory
// community files (".srv"): kind byte + fields, scrambled strings, no header and no count.
// Readers stop at the end, at a kind byte 0, at a kind they do not take, or at the first record
// that cannot be read whole; everything before that point is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace dm::abook {

inline constexpr uint8_t kKindGroup = 1;
inline constexpr uint8_t kKindPerson = 2;
inline constexpr uint8_t kKindDirectoryPerson = 3;
inline constexpr uint32_t kMaxStringLength = 1024; // stored length, NUL included
inline constexpr uint8_t kScrambleSeed = 0x6B;

// All texts are CP949 bytes without the terminating NUL.
struct GroupRecord {
    std::string name;
    std::string description;
    bool operator==(const GroupRecord&) const = default;
};

struct PersonRecord {
    std::string name;
    std::string id;
    std::string email; // e-mail or free description
    std::string address; // dotted IPv4 or host name; the person's key
    std::vector<std::string> groups;
    bool operator==(const PersonRecord&) const = default;
};

struct DirectoryPersonRecord {
    std::string id;
    std::string name;
    std::string address;
    std::string email;
    int32_t absent = 0;
    std::string absenceMessage;
    int32_t absenceType = 0;
    std::string lastAccess;
    bool operator==(const DirectoryPersonRecord&) const = default;
};

using Record = std::variant<GroupRecord, PersonRecord, DirectoryPersonRecord>;

// Which kinds a reader takes: the editor, import and own-entry check take groups and persons;
// the recipient pickers take directory persons too.
enum class RecordSet { Book, Directory };

enum class ReadStop {
    EndOfData,      // clean end between records
    KindZero,       // a kind byte 0
    UnknownKind,    // a kind this reader does not take
    Truncated,      // the data ended inside a record
    StringTooLong,  // a string length above 1024
    BadNumberField, // a number field whose length is not 4
};

struct ReadResult {
    std::vector<Record> records;
    ReadStop stop = ReadStop::EndOfData;
    size_t stopOffset = 0; // where the record that ended the reading starts
};

// Decodes records from `bytes`. Never allocates beyond what the bytes can hold.
ReadResult readRecords(std::string_view bytes, RecordSet set);

// A short English word for a stop reason ("end", "kind0", ...), for tools and logs.
const char* stopName(ReadStop stop);

// The running-byte scrambling of one string field, starting again from the seed.
std::string scramble(std::string_view plain);
std::string unscramble(std::string_view stored);

// Appends one record. Texts longer than 1023 bytes are cut (never inside a two-byte character)
// so that every reader can read the field back.
void appendRecord(std::string& out, const Record& record);
std::string encodeRecords(const std::vector<Record>& records);

} // namespace dm::abook
