// SPDX-License-Identifier: MIT
// One memo in memory: its fixed records, the party lists and the body bytes, and how a new memo
// starts out. The body is carried as bytes: the rich-text stream of a text memo, or the ink
// block of an ink memo (without its length word).
#pragma once

#include "memo/records.h"

#include <string>
#include <vector>

namespace dm::memo {

// The settings for new memos that the caller knows and the store does not (DefMemoColorIndex,
// Transparency, MakeTransparent, the device synchronisation choice for new memos).
//
// Whether the display can show translucent windows does not enter the records: a memo keeps its
// opacity on a display without a compositor (the window merely cannot show it), so a save there
// never overwrites the stored value.
struct MemoSettings {
    uint32_t defaultColour = 0;  // DefMemoColorIndex
    int32_t defaultOpacity = 128; // Transparency
    bool transparentNewMemos = false;
    bool syncNewMemos = false; // the sync manager is installed and new memos are synchronised
};

struct Memo {
    BodyKind bodyKind = BodyKind::Text;
    FileVersion version = FileVersion::V11; // as read; always written as 1.1
    MemoHeader header;
    MemoParty sender; // stored only when header.hasSender()
    std::vector<RecipientState> recipients;
    MemoState state;
    std::vector<MemoParty> parties; // the memo's recipient list (after the state record)
    std::string body;
    bool bodyDeferred = false; // the body was left unread in the file (iconified memo)

    friend bool operator==(const Memo&, const Memo&) = default;
};

// A new, empty memo: fresh id, created = modified = now, colour and flags from the settings.
Memo newMemo(BodyKind kind, const MemoSettings& settings);

} // namespace dm::memo
