// SPDX-License-Identifier: MIT
// memotool abook FILE: the records of an address book or a community file as a JSON array.
#include "command.h"
#include "jsonout.h"

#include "directory/addressbook/recordformat.h"
#include "platform/atomicfile.h"
#include "platform/cp949.h"

#include <iostream>

namespace {

using namespace dm::abook;

// Records hold CP949 bytes, but the JSON is written in UTF-8.
std::string utf8(const std::string& cp949) { return dm::cp949::toUtf8(cp949); }

// Writes one JSON object per record. The numeric "kind" tells the three variants apart, and the
// fields after it depend on the variant. A person's groups become a JSON array of names.
void write(memotool::JsonOut& json, const Record& record) {
    json.beginObject();
    if (const auto* g = std::get_if<GroupRecord>(&record)) {
        json.field("kind", int32_t(kKindGroup));
        json.field("name", utf8(g->name));
        json.field("description", utf8(g->description));
    } else if (const auto* p = std::get_if<PersonRecord>(&record)) {
        json.field("kind", int32_t(kKindPerson));
        json.field("name", utf8(p->name));
        json.field("id", utf8(p->id));
        json.field("email", utf8(p->email));
        json.field("address", utf8(p->address));
        json.beginArray("groups");
        for (const std::string& group : p->groups) json.field("", utf8(group));
        json.endArray();
    } else {
        // Neither of the two kinds above matched; std::get throws bad_variant_access if the record
        // holds any other alternative.
        const auto& d = std::get<DirectoryPersonRecord>(record);
        json.field("kind", int32_t(kKindDirectoryPerson));
        json.field("id", utf8(d.id));
        json.field("name", utf8(d.name));
        json.field("address", utf8(d.address));
        json.field("email", utf8(d.email));
        json.field("absent", d.absent);
        json.field("absenceMessage", utf8(d.absenceMessage));
        json.field("absenceType", d.absenceType);
        json.field("lastAccess", utf8(d.lastAccess));
    }
    json.endObject();
}

int runAbook(const std::vector<std::string>& args) {
    if (args.size() != 1) return memotool::fail("usage: memotool abook FILE");
    std::string bytes;
    if (!dm::readWholeFile(args[0], bytes)) return memotool::fail("cannot read " + args[0]);
    // Reading may stop early; the records read before the stop are still printed.
    ReadResult r = readRecords(bytes, RecordSet::Directory);
    memotool::JsonOut json(std::cout);
    json.beginArray();
    for (const Record& record : r.records) write(json, record);
    json.endArray();
    json.finish();
    // An early stop is reported on stderr with its offset, after the JSON for every record read up
    // to that point. The exit status stays 0.
    if (r.stop != ReadStop::EndOfData)
        std::cerr << "memotool: reading stopped at offset " << r.stopOffset << " (" << stopName(r.stop) << ")\n";
    return 0;
}

} // namespace

REGISTER_COMMAND("abook", "abook FILE  print an address book (VelPad.hdr) or community file (.srv) as JSON", runAbook);
