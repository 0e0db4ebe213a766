// SPDX-License-Identifier: MIT
// What messaging needs from the desktop program it lives in: the live settings, memo windows
// to make, show, save and discard, the arrival sound, short notices, the address-book editor,
// and whether a directory-server request is under way. The program implements it once.
#pragma once

#include <QString>

#include <filesystem>

class QDialog;

namespace dm::settings {
struct Settings;
}
namespace dm::memowindow {
class MemoWindow;
}
namespace dm::memo {
enum class BodyKind;
}
namespace dm::picker {
struct PickerContext;
}

namespace dm::messaging {

class MessagingDesk {
public:
    virtual ~MessagingDesk() = default;

    // The live settings, read only.
    virtual const settings::Settings& settings() const = 0;
    // The recipient dialog's choice of source, kept as UseAddress1 (0, 1, or 2 for a community).
    virtual void setAddressSource(int use) = 0;
    // The program's data folder (an empty address-book folder setting stands for it).
    virtual std::filesystem::path dataRoot() const = 0;

    // A new, empty memo window for a memo that arrives: not placed, not shown, no file. Null
    // when no further memo can be open (nothing is shown then).
    virtual memowindow::MemoWindow* createArrivingMemo(memo::BodyKind kind) = 0;
    // Closes a memo window and forgets it; its file (if any) stays.
    virtual void closeMemo(memowindow::MemoWindow& window) = 0;
    // Places a memo that has no geometry (in cascade) and shows it.
    virtual void showArrivedMemo(memowindow::MemoWindow& window) = 0;
    // A new text memo as the new-memo command makes it (placed in cascade and shown).
    virtual memowindow::MemoWindow* newTextMemo() = 0;
    // The save procedure (into the shown folder for a memo without a file).
    virtual bool saveMemo(memowindow::MemoWindow& window) = 0;
    // The same save without a message (a memo that has just arrived, whose sender waits for the
    // answer); false when it failed, and the memo stays to be saved.
    virtual bool keepMemo(memowindow::MemoWindow& window) = 0;
    // Discards a memo: a memo sent with CloseAfterSend, a received memo every forward of which
    // arrived, a memo that completed while absence mode was switched on. The one way messaging
    // removes a memo.
    virtual void discardMemo(memowindow::MemoWindow& window) = 0;
    // A memo has arrived and been saved: the "메모받음" sound and the tray's sign.
    virtual void memoArrived(memowindow::MemoWindow& window) = 0;

    // "주소록 수정(&E)..." in the recipient dialog: the editor of the book in `folder`.
    virtual void editAddressBook(const std::filesystem::path& /*folder*/) {}
    // A short notice that needs no answer (the outbox's deliveries).
    virtual void notify(const QString& /*text*/) {}
    // True while a request to the directory server is under way: nothing is sent meanwhile.
    virtual bool directoryBusy() const { return false; }
    // Runs a modal dialog (counted as an open dialog); tests answer in place of the user.
    virtual int runDialog(QDialog& dialog);
    // What the recipient dialogs need: the address-book folders and the choice of source from
    // the settings, the editor, runDialog(); the program adds the directory server's
    // communities and organisation chart.
    virtual picker::PickerContext pickerContext();
};

} // namespace dm::messaging
