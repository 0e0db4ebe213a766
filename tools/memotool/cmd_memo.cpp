// SPDX-License-Identifier: MIT
// memotool dump / new / body: memo files (".DRD") from the command line.
#include "command.h"
#include "jsonout.h"
#include "memoload.h"

#include "memo/memostore.h"
#include "platform/atomicfile.h"
#include "platform/cp949.h"
#include "platform/registry.h"
#include "shell/settings/settings.h"

#include <iostream>

using namespace dm::memo;

namespace {

using memotool::loadMemo;

// MemoParty and RecipientState share these three strings. They are stored as CP949 and converted
// to UTF-8 because JsonOut passes bytes through unchanged.
void partyFields(memotool::JsonOut& json, const std::string& address, const std::string& userId,
                 const std::string& name) {
    json.field("address", dm::cp949::toUtf8(address));
    json.field("userId", dm::cp949::toUtf8(userId));
    json.field("name", dm::cp949::toUtf8(name));
}

// An empty key, as the parties array passes, makes JsonOut write the object without a name.
void party(memotool::JsonOut& json, std::string_view key, const MemoParty& p) {
    json.beginObject(key);
    partyFields(json, p.address, p.userId, p.name);
    json.field("email", dm::cp949::toUtf8(p.email));
    json.endObject();
}

// loadMemo has already reported any failure on stderr and set exitCode, so that code is returned
// as it is. After that the fields are written in a fixed order, so scripts can compare dumps.
int dump(const std::vector<std::string>& args) {
    if (args.size() != 1) return memotool::fail("usage: memotool dump FILE");
    Memo m;
    int exitCode = 0;
    if (!loadMemo(args[0], m, exitCode)) return exitCode;
    const MemoHeader& h = m.header;
    memotool::JsonOut json(std::cout);
    json.beginObject();
    json.field("kind", h.kind);
    json.field("id", h.id.toString());
    json.field("iconified", h.iconified);
    json.field("left", h.left);
    json.field("top", h.top);
    json.field("width", h.width);
    json.field("height", h.height);
    json.field("colour", h.colour);
    json.field("created", h.created);
    json.field("modified", h.modified);
    json.field("changed", h.changed);
    json.field("flags", h.flags);
    json.field("recipientCount", h.recipientCount);
    // A memo without a sender has no "sender" key at all, rather than a null.
    if (h.hasSender()) party(json, "sender", m.sender);
    json.beginArray("recipients");
    for (const RecipientState& r : m.recipients) {
        json.beginObject();
        // The cast picks the numeric overload, so the state prints as its number.
        json.field("state", uint32_t(r.state));
        partyFields(json, r.address, r.userId, r.name);
        json.endObject();
    }
    json.endArray();
    const MemoState& s = m.state;
    json.beginObject("state");
    json.field("locked", s.locked);
    json.field("zOrder", s.zOrder);
    json.field("alarmTime", s.alarmTime);
    json.field("alarmLead", s.alarmLead);
    json.field("desktopColour", s.desktopColour);
    json.field("hidden", s.hidden);
    json.field("partyCount", s.partyCount);
    json.field("selStart", s.selStart);
    json.field("selEnd", s.selEnd);
    json.field("firstLine", s.firstLine);
    json.field("alpha", s.alpha);
    json.endObject();
    json.beginArray("parties");
    for (const MemoParty& p : m.parties) party(json, {}, p);
    json.endArray();
    // Every version other than V10 prints as "1.1".
    json.field("version", m.version == FileVersion::V10 ? "1.0" : "1.1");
    json.field("bodyKind", m.bodyKind == BodyKind::Ink ? "ink" : "text");
    // Only the length in bytes is printed here; the body bytes themselves come from the body
    // command.
    json.field("bodyLength", uint64_t(m.body.size()));
    json.endObject();
    json.finish();
    return 0;
}

// The first argument not starting with "--" is DIR, and "--ink" may come anywhere, even repeated.
// A second directory or any other option is a usage error.
int makeNew(const std::vector<std::string>& args) {
    std::string dir;
    BodyKind kind = BodyKind::Text;
    for (const std::string& a : args) {
        if (a == "--ink")
            kind = BodyKind::Ink;
        else if (dir.empty() && !a.starts_with("--"))
            dir = a;
        else
            return memotool::fail("usage: memotool new DIR [--ink]");
    }
    if (dir.empty()) return memotool::fail("usage: memotool new DIR [--ink]");
    // No path, for example when the directory cannot take a new file, ends the command before
    // anything is written.
    std::optional<std::filesystem::path> path = nameNewMemoFileIn(dir, kind);
    if (!path) return memotool::fail(dir + ": cannot create a memo file there");
    std::string error;
    // Marked for the handheld as the desktop program marks its new memos.
    MemoSettings settings;
    // The sync mark is read from the settings store in its default folder, not from DIR.
    settings.syncNewMemos = dm::settings::markNewMemosForSync(dm::reg::Store(dm::reg::Store::defaultFolder()));
    // If the write fails, error holds the reason, and it is printed after the path.
    if (!dm::writeFileAtomically(*path, serializeMemo(newMemo(kind, settings)), &error))
        return memotool::fail(path->string() + ": " + error);
    std::cout << path->string() << "\n";
    return 0;
}

int body(const std::vector<std::string>& args) {
    if (args.size() != 1) return memotool::fail("usage: memotool body FILE");
    Memo m;
    int exitCode = 0;
    if (!loadMemo(args[0], m, exitCode)) return exitCode;
    // The bytes are written raw, with no line feed added, so a redirect yields exactly the stored
    // body. The flush comes before the stream check so that a failed write is reported and gives
    // exit 1.
    std::cout.write(m.body.data(), std::streamsize(m.body.size()));
    std::cout.flush();
    return std::cout ? 0 : memotool::fail("cannot write the body to standard output");
}

} // namespace

REGISTER_COMMAND("dump", "dump FILE          print a memo file (.DRD) as one JSON object", dump);
REGISTER_COMMAND("new", "new DIR [--ink]    create an empty memo file in DIR and print its path", makeNew);
REGISTER_COMMAND("body", "body FILE          write a memo's body bytes (rich text, or the ink block) to stdout", body);
