// SPDX-License-Identifier: MIT
#include "directory/client/communityfiles.h"

#include "platform/atomicfile.h"
#include "platform/cp949.h"
#include "platform/fileutil.h"

#include <algorithm>

namespace dm::dirclient {

namespace fs = std::filesystem;

namespace {
// NAME_MAX is 255 bytes; leave room for ".srv" and AtomicFile's temporary-name decoration.
constexpr size_t kMaxBaseNameBytes = 200;
} // namespace

std::optional<std::string> communityFileName(std::string_view cp949Name) {
    // Converted first, so the replacements and the cut below work on UTF-8 bytes.
    std::string name = cp949::toUtf8(cp949Name);
    for (char& c : name)
        if (c == '/' || c == '\\' || c == '\0') c = '_';
    // E.g. "../x" becomes ".._x", then "_._x".
    if (!name.empty() && name.front() == '.') name.front() = '_';
    if (name.size() > kMaxBaseNameBytes) {
        size_t cut = kMaxBaseNameBytes;
        // Steps back over continuation bytes (10xxxxxx), so the cut lands on a lead byte and
        // resize keeps only whole characters.
        while (cut > 0 && (uint8_t(name[cut]) & 0xC0) == 0x80)
            --cut; // never inside a character
        name.resize(cut);
    }
    // Replacements never shorten a name, so only an empty or fully cut name yields nullopt.
    if (name.empty()) return std::nullopt;
    return name + kCommunityExtension;
}

abook::DirectoryPersonRecord communityRecord(const DirectoryPerson& p) {
    abook::DirectoryPersonRecord r;
    r.id = p.id;
    r.name = communityDisplayName(p);
    r.address = p.address;
    r.email = p.email;
    r.absent = p.absent;
    r.absenceMessage = p.absenceMessage;
    r.absenceType = p.absenceType;
    r.lastAccess = p.lastAccess;
    return r;
}

int deleteCommunityFiles(const fs::path& dataDir) {
    int removed = 0;
    // Removal errors are skipped; only files actually removed are counted.
    for (const std::string& name : listMatchingFiles(dataDir, std::string("*") + kCommunityExtension)) {
        std::error_code ec;
        if (fs::remove(dataDir / name, ec)) ++removed;
    }
    return removed;
}

bool writeCommunityFile(const fs::path& dataDir, const Community& community, std::string* error) {
    const std::optional<std::string> fileName = communityFileName(community.name);
    if (!fileName) {
        if (error) *error = "a community without a name";
        return false;
    }
    const fs::path target = dataDir / *fileName;
    // The old entry goes first, so that a link left in its place is never written through.
    std::error_code ec;
    if (fs::is_symlink(target, ec)) fs::remove(target, ec);
    std::string bytes;
    for (const DirectoryPerson& person : community.people)
        abook::appendRecord(bytes, communityRecord(person));
    return writeFileAtomically(target, bytes, error);
}

std::vector<std::string> listCommunityFiles(const fs::path& dataDir) {
    std::vector<std::string> names;
    const size_t extension = std::char_traits<char>::length(kCommunityExtension);
    // Only the extension is cut off: ".srv" is 4 bytes, so "a.srv" gives "a".
    for (const std::string& name : listMatchingFiles(dataDir, std::string("*") + kCommunityExtension))
        names.push_back(name.substr(0, name.size() - extension));
    // Byte order, so ASCII names such as "_._x" come before Korean UTF-8 names, whose bytes are
    // 0x80 or more.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::vector<abook::DirectoryPersonRecord>> readCommunityFile(const fs::path& dataDir,
                                                                           const std::string& utf8Name) {
    // An empty name or one with '/' is refused, so the read stays inside dataDir.
    if (utf8Name.empty() || utf8Name.find('/') != std::string::npos) return std::nullopt;
    std::string bytes;
    if (!readWholeFile(dataDir / (utf8Name + kCommunityExtension), bytes)) return std::nullopt;
    std::vector<abook::DirectoryPersonRecord> people;
    // Records of other kinds in the file are skipped.
    for (auto& record : abook::readRecords(bytes, abook::RecordSet::Directory).records)
        if (auto* person = std::get_if<abook::DirectoryPersonRecord>(&record)) people.push_back(std::move(*person));
    return people;
}

} // namespace dm::dirclient
