// SPDX-License-Identifier: MIT
#include "memo/memo.h"

#include "platform/oledate.h"

namespace dm::memo {

Memo newMemo(BodyKind kind, const MemoSettings& settings) {
    Memo m;
    m.bodyKind = kind;
    m.header.id = Guid::create();
    m.header.colour = settings.defaultColour;
    m.header.created = m.header.modified = ole::now();
    // The status-line flag is always set, and the other two flags come only from the settings:
    // transparentNewMemos true with syncNewMemos false gives kFlagStatusLine | kFlagTransparent,
    // while created and modified share one instant.
    m.header.flags = kFlagStatusLine | (settings.transparentNewMemos ? kFlagTransparent : 0) |
                     (settings.syncNewMemos ? kFlagSyncBySettings : 0);
    m.state.alpha = settings.defaultOpacity;
    return m;
}

} // namespace dm::memo
