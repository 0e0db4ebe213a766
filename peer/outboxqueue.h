// SPDX-License-Identifier: MIT
// The outbox: memos the user chose to deliver later to the recipients a run could not reach.
// Each queued memo is a copy of its memo file in the outbox folder of the app home and one
// section of the index "outbox.ini" there (CP949, written whole):
//
//   [{0F1E2D3C-...}]      the memo's GUID
//   File=OB0F1E2D3C....DRD the copy in the outbox folder (a plain name, never a path)
//   Queued=1700000000     when it was queued, seconds since 1970
//   Recipients=2
//   Address1=10.0.0.5     UserId1=kim   Name1=김철수   Delivered1=0   Tries1=3   LastTry1=1700000300
//
// A recipient is sent the memo at most once: it is marked delivered the moment its desktop
// confirms the whole body, and a memo queued again for an address it already has adds nothing.
#pragma once

#include "peer/sendrun.h"
#include "platform/guid.h"
#include "platform/inifile.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dm::peer {

inline constexpr const char* kOutboxFolderName = "Outbox";
inline constexpr const char* kOutboxIndexName = "outbox.ini";

struct OutboxRecipient {
    RunRecipient who; // CP949
    bool delivered = false;
    int tries = 0;
    int64_t lastTry = 0; // seconds since 1970; 0: never tried
    friend bool operator==(const OutboxRecipient&, const OutboxRecipient&) = default;
};

struct OutboxEntry {
    Guid id;
    std::string file; // the copy's name in the outbox folder
    int64_t queued = 0;
    std::vector<OutboxRecipient> recipients;
    bool done() const;
    friend bool operator==(const OutboxEntry&, const OutboxEntry&) = default;
};

// The name of a memo's copy in the outbox folder: "OB", the GUID's 32 hexadecimal digits, ".DRD".
std::string outboxFileName(const Guid& id);
// True for a name the outbox writes: never a path, never a name outside the folder.
bool isOutboxFileName(std::string_view name);

class OutboxQueue {
public:
    // Reads the index; sections that are no memo (bad GUID, bad file name, no recipient) are
    // dropped, and no count in it is believed beyond the keys that are really there.
    static OutboxQueue parse(const IniDocument& index);
    IniDocument toIni() const;

    const std::vector<OutboxEntry>& entries() const { return m_entries; }
    OutboxEntry* find(const Guid& id);

    // Queues `recipients` of memo `id` (whose copy is `file`); addresses the memo already has in
    // the outbox are not added again. Returns how many were added.
    size_t add(const Guid& id, const std::string& file, const std::vector<RunRecipient>& recipients, int64_t now);
    void markTried(const Guid& id, std::string_view address, int64_t now);
    void markDelivered(const Guid& id, std::string_view address);
    // Takes out the memos every recipient of which has the memo.
    std::vector<OutboxEntry> takeDone();
    // Takes out the memos queued longer than `limitSeconds` ago (their undelivered recipients
    // are given up).
    std::vector<OutboxEntry> takeExpired(int64_t now, int64_t limitSeconds);

    bool empty() const { return m_entries.empty(); }

private:
    OutboxRecipient* recipient(const Guid& id, std::string_view address);
    std::vector<OutboxEntry> m_entries;
};

} // namespace dm::peer
