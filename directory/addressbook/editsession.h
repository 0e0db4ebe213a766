// SPDX-License-Identifier: MIT
// One edit of the shared address book. The working copy VelPad.hd~ is held open under an
// exclusive OS lock from opening to save or cancel; its lock tells every other desktop that
// the book is being edited. Saving replaces VelPad.hdr through a temporary file and a rename,
// so readers always see the old or the new book whole.
#pragma once

#include "directory/addressbook/recordformat.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace dm::abook {

enum class EditOpenError {
    None,
    Busy,        // another editor holds the working copy
    CannotOpen,  // the folder is missing, read-only or otherwise refuses the working copy
    CopyFailed,  // VelPad.hdr could not be copied into the working copy
};

class EditSession {
public:
    // Algorithm of opening for editing: lock VelPad.hd~ (creating it), copy VelPad.hdr into it
    // when there is one. nullptr with `error` set when editing is refused (message 5015).
    static std::unique_ptr<EditSession> open(const std::filesystem::path& folder, EditOpenError* error = nullptr);

    ~EditSession(); // cancels an edit that was neither saved nor cancelled
    EditSession(const EditSession&) = delete;
    EditSession& operator=(const EditSession&) = delete;

    const std::filesystem::path& folder() const { return m_folder; }
    bool isOpen() const { return m_fd >= 0; }

    // The records of the working copy (the book as it was when the edit began).
    ReadResult readRecords(RecordSet set = RecordSet::Book) const;

    // Writes `bookBytes` into the working copy and then replaces VelPad.hdr with them. Whatever
    // happens, the working copy is released and removed afterwards; false means VelPad.hdr
    // kept its old content (message 5027). `error` tells what failed. A refused replacement is
    // retried after kReplaceRetryMs, waiting in the calling thread: programs with an event loop
    // save in steps instead (beginSave, then replaceBook on a timer).
    bool save(std::string_view bookBytes, std::string* error = nullptr);

    // Saving in steps. beginSave writes `bookBytes` into the working copy (false, with the edit
    // ended, when it cannot); each replaceBook() is then one attempt at replacing VelPad.hdr.
    enum class ReplaceStep {
        Replaced, // VelPad.hdr has the new book; the edit ended
        TryAgain, // refused; call again kReplaceRetryMs later (the edit stays open)
        Failed,   // refused and no retries left, or nothing was begun; the edit ended
    };
    static constexpr int kReplaceRetryMs = 100;
    bool beginSave(std::string_view bookBytes, std::string* error = nullptr);
    ReplaceStep replaceBook(std::string* error = nullptr);

    // Removes the working copy and releases the lock; VelPad.hdr stays as it is.
    void cancel();

    // How many times a refused rename over VelPad.hdr is retried (a reader on a network share
    // may hold it for a moment); 0 in tests that want the first failure.
    void setReplaceRetries(int retries) { m_replaceRetries = retries; }

private:
    EditSession(std::filesystem::path folder, int fd) : m_folder(std::move(folder)), m_fd(fd) {}
    bool writeWorkingCopy(std::string_view bytes, std::string* error);

    std::filesystem::path m_folder;
    int m_fd = -1;
    int m_replaceRetries = 5;
    std::string m_pendingBook; // begun, not yet replaced
    int m_attempts = 0;
    bool m_saving = false;
};

} // namespace dm::abook
