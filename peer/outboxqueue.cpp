// SPDX-License-Identifier: MIT
#include "peer/outboxqueue.h"

#include "platform/cp949.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <unordered_set>

namespace dm::peer {
namespace {

// Only a whole decimal integer parses. Empty text, trailing characters or an out-of-range value
// give nullopt, which every caller turns into 0.
std::optional<int64_t> number(const std::string& text) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || at != end) return std::nullopt;
    return value;
}

// Uppercase only: a lowercase digit fails here, in the file name and in its check.
bool hexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

} // namespace

bool OutboxEntry::done() const {
    return std::all_of(recipients.begin(), recipients.end(), [](const OutboxRecipient& r) { return r.delivered; });
}

// Keeps only the characters hexDigit accepts from the GUID's text, dropping separators such as
// dashes or braces.
std::string outboxFileName(const Guid& id) {
    std::string name = "OB";
    for (char c : id.toString())
        if (hexDigit(c)) name += c;
    return name + ".DRD";
}

bool isOutboxFileName(std::string_view name) {
    // Exactly 38 characters: "OB", 32 uppercase hex digits and ".DRD", all compared
    // case-sensitively.
    if (name.size() != 2 + 32 + 4 || name.substr(0, 2) != "OB" || name.substr(34) != ".DRD") return false;
    return std::all_of(name.begin() + 2, name.begin() + 34, hexDigit);
}

OutboxQueue OutboxQueue::parse(const IniDocument& index) {
    OutboxQueue queue;
    // A damaged index does not fail the read. Non-GUID sections, repeated GUIDs (the first wins),
    // entries with an invalid File and entries left with no recipients are skipped.
    for (const std::string& section : index.sectionNames()) {
        const std::optional<Guid> id = Guid::fromString(section);
        if (!id || queue.find(*id)) continue;
        std::unordered_map<std::string, std::string> keys;
        // emplace does not overwrite, so the first value of a repeated key is the one kept.
        for (auto& [key, value] : index.entries(section)) keys.emplace(std::move(key), std::move(value));
        const auto text = [&](const std::string& key) {
            const auto found = keys.find(key);
            return found == keys.end() ? std::string() : found->second;
        };
        OutboxEntry entry;
        entry.id = *id;
        entry.file = text("File");
        if (!isOutboxFileName(entry.file)) continue;
        entry.queued = number(text("Queued")).value_or(0);
        // Each recipient has several keys: a count beyond them is not believed.
        std::unordered_set<std::string> addresses;
        // For example, Recipients=1000000 in a section of 20 keys loops only 20 times, and a
        // negative or non-numeric count loops none.
        const int64_t count = std::min<int64_t>(number(text("Recipients")).value_or(0), int64_t(keys.size()));
        for (int64_t i = 1; i <= count; ++i) {
            const std::string n = std::to_string(i);
            OutboxRecipient r;
            r.who.address = cp949::fromUtf8(text("Address" + n));
            // A numbered recipient without an address is skipped without renumbering, so the
            // numbers after it still load.
            if (r.who.address.empty()) continue;
            r.who.userId = cp949::fromUtf8(text("UserId" + n));
            r.who.name = cp949::fromUtf8(text("Name" + n));
            r.delivered = text("Delivered" + n) == "1";
            // Clamped to 0..2^30 so the conversion to int cannot overflow.
            r.tries = int(std::clamp<int64_t>(number(text("Tries" + n)).value_or(0), 0, 1 << 30));
            r.lastTry = number(text("LastTry" + n)).value_or(0);
            // A repeated address keeps its first record.
            if (addresses.insert(r.who.address).second) entry.recipients.push_back(std::move(r));
        }
        if (!entry.recipients.empty()) queue.m_entries.push_back(std::move(entry));
    }
    return queue;
}

// Recipients are written numbered from 1 in vector order, with Recipients equal to their count, so
// the gaps and duplicates parse tolerated are gone after a write.
IniDocument OutboxQueue::toIni() const {
    IniDocument index;
    for (const OutboxEntry& e : m_entries) {
        std::vector<std::pair<std::string, std::string>> keys = {
            {"File", e.file}, {"Queued", std::to_string(e.queued)}, {"Recipients", std::to_string(e.recipients.size())}};
        for (size_t i = 0; i < e.recipients.size(); ++i) {
            const OutboxRecipient& r = e.recipients[i];
            const std::string n = std::to_string(i + 1);
            keys.emplace_back("Address" + n, cp949::toUtf8(r.who.address));
            keys.emplace_back("UserId" + n, cp949::toUtf8(r.who.userId));
            keys.emplace_back("Name" + n, cp949::toUtf8(r.who.name));
            keys.emplace_back("Delivered" + n, r.delivered ? "1" : "0");
            keys.emplace_back("Tries" + n, std::to_string(r.tries));
            keys.emplace_back("LastTry" + n, std::to_string(r.lastTry));
        }
        index.setValues(e.id.toString(), keys);
    }
    return index;
}

OutboxEntry* OutboxQueue::find(const Guid& id) {
    for (OutboxEntry& e : m_entries)
        if (e.id == id) return &e;
    return nullptr;
}

OutboxRecipient* OutboxQueue::recipient(const Guid& id, std::string_view address) {
    if (OutboxEntry* e = find(id))
        for (OutboxRecipient& r : e->recipients)
            if (r.who.address == address) return &r;
    return nullptr;
}

// Merges into an entry with the same id, keeping its queued time but replacing its file, or
// appends a new entry. The return counts only newly added recipients.
size_t OutboxQueue::add(const Guid& id, const std::string& file, const std::vector<RunRecipient>& recipients,
                        int64_t now) {
    OutboxEntry* entry = find(id);
    if (!entry) {
        entry = &m_entries.emplace_back();
        entry->id = id;
        entry->queued = now;
    }
    entry->file = file;
    size_t added = 0;
    for (const RunRecipient& who : recipients) {
        // Because each new recipient is added before the next one is looked up, duplicates within
        // the given list are skipped as well.
        if (who.address.empty() || recipient(id, who.address)) continue;
        entry->recipients.push_back({who, false, 0, 0});
        ++added;
    }
    // An entry that would have no recipients, such as a new one given only empty addresses, is
    // removed again, matching what parse would drop.
    if (entry->recipients.empty()) std::erase_if(m_entries, [&](const OutboxEntry& e) { return e.id == id; });
    return added;
}

// An unknown id or address is ignored, as it is in markDelivered.
void OutboxQueue::markTried(const Guid& id, std::string_view address, int64_t now) {
    if (OutboxRecipient* r = recipient(id, address)) {
        ++r->tries;
        r->lastTry = now;
    }
}

void OutboxQueue::markDelivered(const Guid& id, std::string_view address) {
    if (OutboxRecipient* r = recipient(id, address)) r->delivered = true;
}

// all_of is true on an empty list, so an entry without recipients would also count as done.
std::vector<OutboxEntry> OutboxQueue::takeDone() {
    std::vector<OutboxEntry> done;
    std::erase_if(m_entries, [&](OutboxEntry& e) {
        if (!e.done()) return false;
        done.push_back(std::move(e));
        return true;
    });
    return done;
}

std::vector<OutboxEntry> OutboxQueue::takeExpired(int64_t now, int64_t limitSeconds) {
    std::vector<OutboxEntry> expired;
    std::erase_if(m_entries, [&](OutboxEntry& e) {
        // Expiry depends only on queue time, not on delivery, and needs strictly more than
        // limitSeconds. For example, an entry queued at 100 with a limit of 60 stays at 160 and is
        // taken at 161.
        if (now - e.queued <= limitSeconds) return false;
        expired.push_back(std::move(e));
        return true;
    });
    return expired;
}

} // namespace dm::peer
