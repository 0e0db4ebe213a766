// SPDX-License-Identifier: MIT
// What the memo manager and discarding need of the program they live in: the memo store, the
// open memo windows (the store's list of open memos), the settings and the discard sound.
#pragma once

#include "memo/memostore.h"
#include "shell/memowindow/memowindow.h"
#include "shell/settings/settings.h"

#include <vector>

namespace dm::manager {

class ManagerHost {
public:
    virtual ~ManagerHost() = default;
    virtual memo::MemoStore& memoStore() = 0;
    // The open memos as the store sees them; closeMemo() of this list destroys the window.
    virtual memo::MemoList& openMemoList() = 0;
    // The same memos as windows, in the list's order.
    virtual std::vector<memowindow::MemoWindow*> openMemoWindows() const = 0;
    // The live settings read here: UseRecycled, Animation, the manager's placement.
    virtual const settings::Settings& managerSettings() const = 0;
    // The shown folder changed (DataFolderCur, kept for the next start).
    virtual void setShownFolder(const std::string& folder) = 0;
    // The manager window moved or changed size (ManagerOriLeft, -Top, -Width, -Height).
    virtual void setManagerPlacement(int left, int top, int width, int height) = 0;
    // This desktop's own address (a received circular from it is labelled as a result).
    virtual std::string ownAddress() const { return {}; }
    // The "메모버리기" sound event.
    virtual void playDiscardSound() {}
    // Sending a memo ("보내기"), once this desktop can send; false while it cannot.
    virtual bool canSend() const { return false; }
    virtual void sendMemo(memowindow::MemoWindow&) {}
};

} // namespace dm::manager
