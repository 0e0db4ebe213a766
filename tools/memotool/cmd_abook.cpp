// SPDX-License-Identifier: MIT
// memotool abook FILE: the records of an address book or a community file as a JSON array.
#include "command.h"

#include "directory/addressbook/recordformat.h"
#include "platform/atomicfile.h"
#include "platform/cp949.h"

#include <cstdio>
#include <iostream>
#include <sstream>

namespace {

using namespace dm::abook;

std::string json(const std::string& cp949) {
    std::string utf8 = dm::cp949::toUtf8(cp949);
    std::string out = "\"";
    for (unsigned char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out.push_back(char(c));
            }
        }
    }
    return out + "\"";
}

std::string json(const std::vector<std::string>& list) {
    std::string out = "[";
    for (size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + json(list[i]);
    return out + "]";
}

std::string json(const Record& record) {
    std::ostringstream o;
    if (const auto* g = std::get_if<GroupRecord>(&record)) {
        o << "{\"kind\": 1, \"name\": " << json(g->name) << ", \"description\": " << json(g->description) << "}";
    } else if (const auto* p = std::get_if<PersonRecord>(&record)) {
        o << "{\"kind\": 2, \"name\": " << json(p->name) << ", \"id\": " << json(p->id) << ", \"email\": " << json(p->email)
          << ", \"address\": " << json(p->address) << ", \"groups\": " << json(p->groups) << "}";
    } else {
        const auto& d = std::get<DirectoryPersonRecord>(record);
        o << "{\"kind\": 3, \"id\": " << json(d.id) << ", \"name\": " << json(d.name) << ", \"address\": " << json(d.address)
          << ", \"email\": " << json(d.email) << ", \"absent\": " << d.absent
          << ", \"absenceMessage\": " << json(d.absenceMessage) << ", \"absenceType\": " << d.absenceType
          << ", \"lastAccess\": " << json(d.lastAccess) << "}";
    }
    return o.str();
}

int runAbook(const std::vector<std::string>& args) {
    if (args.size() != 1) return memotool::fail("usage: memotool abook FILE");
    std::string bytes;
    if (!dm::readWholeFile(args[0], bytes)) return memotool::fail("cannot read " + args[0]);
    ReadResult r = readRecords(bytes, RecordSet::Directory);
    std::cout << "[";
    for (size_t i = 0; i < r.records.size(); ++i) std::cout << (i ? ",\n " : "\n ") << json(r.records[i]);
    std::cout << (r.records.empty() ? "]\n" : "\n]\n");
    if (r.stop != ReadStop::EndOfData)
        std::cerr << "memotool: reading stopped at offset " << r.stopOffset << " (" << stopName(r.stop) << ")\n";
    return 0;
}

} // namespace

REGISTER_COMMAND("abook", "abook FILE  print an address book (VelPad.hdr) or community file (.srv) as JSON", runAbook);
