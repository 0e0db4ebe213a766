// SPDX-License-Identifier: MIT
#include "directory/addressbook/recordformat.h"

#include "platform/cp949.h"
#include "platform/le.h"

namespace dm::abook {
namespace {

// Reads the fields of one record; the first failure is remembered and every later read fails.
class FieldReader {
public:
    explicit FieldReader(le::ByteReader& in) : m_in(in) {}

    // failure() is meaningful only once ok() is false; before that it holds its default.
    ReadStop failure() const { return m_failure; }
    bool ok() const { return m_ok; }

    std::string string() {
        std::string out;
        if (!m_ok) return out;
        uint32_t length = 0;
        // `return fail(...), out;` records the failure and returns the empty string.
        if (!m_in.readU32(length)) return fail(ReadStop::Truncated), out;
        // A length above kMaxStringLength stops reading before any of the bytes are taken.
        if (length > kMaxStringLength) return fail(ReadStop::StringTooLong), out;
        std::string stored;
        if (!m_in.readBytes(stored, length)) return fail(ReadStop::Truncated), out;
        // Unscrambling runs over every stored byte, the NUL included, since each byte's key is the
        // stored byte before it.
        out = unscramble(stored);
        // The text ends at its NUL; a foreign writer may have left it out.
        if (size_t nul = out.find('\0'); nul != std::string::npos) out.resize(nul);
        // Without its NUL a full-length field would hold one byte more than any writer stores.
        out.resize(cp949::truncate(out, kMaxStringLength - 1).size());
        return out;
    }

    int32_t number() {
        if (!m_ok) return 0;
        uint32_t length = 0;
        int32_t value = 0;
        if (!m_in.readU32(length)) return fail(ReadStop::Truncated), 0;
        // A number field is a length that must be exactly 4, then the value; any other length
        // stops with BadNumberField.
        if (length != 4) return fail(ReadStop::BadNumberField), 0;
        if (!m_in.readI32(value)) return fail(ReadStop::Truncated), 0;
        return value;
    }

    std::vector<std::string> stringList() {
        std::vector<std::string> out;
        if (!m_ok) return out;
        uint32_t count = 0;
        if (!m_in.readU32(count)) return fail(ReadStop::Truncated), out;
        // Every entry takes at least its 4-byte length, so a count the data cannot hold is
        // refused before anything is reserved.
        if (count > m_in.remaining() / 4) return fail(ReadStop::Truncated), out;
        // The loop stops at the first entry that fails.
        for (uint32_t i = 0; i < count && m_ok; ++i) out.push_back(string());
        return out;
    }

private:
    void fail(ReadStop why) {
        // Only the first failure is kept; later ones leave it as it is.
        if (m_ok) m_failure = why;
        m_ok = false;
    }

    le::ByteReader& m_in;
    bool m_ok = true;
    ReadStop m_failure = ReadStop::Truncated;
};

bool takes(RecordSet set, uint8_t kind) {
    // Group and person records are accepted in every set; directory-person records only when
    // reading a directory.
    if (kind == kKindGroup || kind == kKindPerson) return true;
    return kind == kKindDirectoryPerson && set == RecordSet::Directory;
}

// Fields are read in their stored order; after a failure the partly filled record is returned and
// readRecords discards it. Directory persons store the ID before the name.
Record readFields(uint8_t kind, FieldReader& f) {
    if (kind == kKindGroup) {
        GroupRecord g;
        g.name = f.string();
        g.description = f.string();
        return g;
    }
    if (kind == kKindPerson) {
        PersonRecord p;
        p.name = f.string();
        p.id = f.string();
        p.email = f.string();
        p.address = f.string();
        p.groups = f.stringList();
        return p;
    }
    DirectoryPersonRecord d;
    d.id = f.string();
    d.name = f.string();
    d.address = f.string();
    d.email = f.string();
    d.absent = f.number();
    d.absenceMessage = f.string();
    d.absenceType = f.number();
    d.lastAccess = f.string();
    return d;
}

void appendString(std::string& out, std::string_view text) {
    // The text is cut to kMaxStringLength - 1 bytes and a NUL is added, so the written length
    // never exceeds what FieldReader::string accepts. Example: "ab" is stored as length 3 and
    // three scrambled bytes.
    std::string_view kept = cp949::truncate(text, kMaxStringLength - 1);
    std::string plain(kept);
    plain.push_back('\0');
    le::appendU32(out, uint32_t(plain.size()));
    out += scramble(plain);
}

void appendNumber(std::string& out, int32_t value) {
    le::appendU32(out, 4);
    // The value is written as its 32-bit two's-complement bits.
    le::appendU32(out, uint32_t(value));
}

} // namespace

ReadResult readRecords(std::string_view bytes, RecordSet set) {
    ReadResult result;
    le::ByteReader in(bytes);
    for (;;) {
        size_t start = in.position();
        // stopOffset is the start of the record being read, so every byte before it belongs to a
        // record read whole; a record that fails midway is not kept.
        result.stopOffset = start;
        uint8_t kind = 0;
        if (!in.readU8(kind)) {
            result.stop = ReadStop::EndOfData;
            return result;
        }
        // A zero kind byte stops reading even when more bytes follow.
        if (kind == 0) {
            result.stop = ReadStop::KindZero;
            return result;
        }
        if (!takes(set, kind)) {
            result.stop = ReadStop::UnknownKind;
            return result;
        }
        FieldReader fields(in);
        Record record = readFields(kind, fields);
        if (!fields.ok()) {
            result.stop = fields.failure();
            return result;
        }
        result.records.push_back(std::move(record));
    }
}

const char* stopName(ReadStop stop) {
    switch (stop) {
    case ReadStop::EndOfData: return "end";
    case ReadStop::KindZero: return "kind0";
    case ReadStop::UnknownKind: return "unknownKind";
    case ReadStop::Truncated: return "truncated";
    case ReadStop::StringTooLong: return "stringTooLong";
    case ReadStop::BadNumberField: return "badNumberField";
    }
    // Reached only for a value outside the listed enumerators.
    return "?";
}

std::string scramble(std::string_view plain) {
    std::string out(plain.size(), '\0');
    // Each stored byte is the seed XORed with every plain byte so far: stored[0] = seed ^
    // plain[0], stored[1] = stored[0] ^ plain[1].
    uint8_t k = kScrambleSeed;
    for (size_t i = 0; i < plain.size(); ++i) {
        k = uint8_t(k ^ uint8_t(plain[i]));
        out[i] = char(k);
    }
    return out;
}

std::string unscramble(std::string_view stored) {
    std::string out(stored.size(), '\0');
    uint8_t k = kScrambleSeed;
    for (size_t i = 0; i < stored.size(); ++i) {
        uint8_t c = uint8_t(stored[i]);
        // Undoes scramble: each plain byte is its stored byte XORed with the stored byte before
        // it, or with the seed for the first.
        out[i] = char(k ^ c);
        k = c;
    }
    return out;
}

void appendRecord(std::string& out, const Record& record) {
    if (const auto* g = std::get_if<GroupRecord>(&record)) {
        out.push_back(char(kKindGroup));
        appendString(out, g->name);
        appendString(out, g->description);
    } else if (const auto* p = std::get_if<PersonRecord>(&record)) {
        out.push_back(char(kKindPerson));
        appendString(out, p->name);
        appendString(out, p->id);
        appendString(out, p->email);
        appendString(out, p->address);
        // The group list is a bare count followed by one string per group, the layout stringList
        // reads.
        le::appendU32(out, uint32_t(p->groups.size()));
        for (const std::string& group : p->groups) appendString(out, group);
    } else {
        // Any record that is neither a group nor a person is written as a directory person, its
        // fields in the order readFields reads them.
        const auto& d = std::get<DirectoryPersonRecord>(record);
        out.push_back(char(kKindDirectoryPerson));
        appendString(out, d.id);
        appendString(out, d.name);
        appendString(out, d.address);
        appendString(out, d.email);
        appendNumber(out, d.absent);
        appendString(out, d.absenceMessage);
        appendNumber(out, d.absenceType);
        appendString(out, d.lastAccess);
    }
}

std::string encodeRecords(const std::vector<Record>& records) {
    std::string out;
    // Records are concatenated with no header or terminator.
    for (const Record& r : records) appendRecord(out, r);
    return out;
}

} // namespace dm::abook
