// SPDX-License-Identifier: MIT
#include "shell/memowindow/storemessages.h"

#include "memo/memostore.h"
#include "memo/messages.h"
#include "platform/prompter.h"

namespace dm::memowindow {

std::string storeMessage(const memo::Status& status) {
    namespace text = memo::text;
    using memo::Failure;
    switch (status.failure) {
    case Failure::None:
    // Both cases give the empty message, so reportStoreStatus shows nothing for them.
    case Failure::Refused: return {};
    case Failure::CannotOpen: return text::kCannotOpen;
    case Failure::BadFile: return text::kBadFile;
    case Failure::CannotCreate: return text::kCannotCreate;
    case Failure::WriteFailed: return text::kWriteFailed;
    // The limit is filled in from memo::kMaxOpenMemos, so the text always names the constant's
    // current value.
    case Failure::TooManyMemos: return text::fillIn(text::kTooManyMemos, std::to_string(memo::kMaxOpenMemos));
    case Failure::NoFolderName: return text::kCannotCreateFolder;
    case Failure::RecycleBinRename: return text::kCannotRenameRecycleBin;
    case Failure::CannotRename: return text::kCannotRename;
    case Failure::RecycleBinDelete: return text::kCannotDeleteRecycleBin;
    // Only the file's name, without its folder, goes into the message.
    case Failure::CannotDeleteFile: return text::fillIn(text::kCannotDeleteFile, status.file.filename().string());
    case Failure::CannotDeleteFolder: return text::kCannotDeleteFolder;
    }
    // Reached only when `failure` holds a value that no case names; that value gets the empty
    // message.
    return {};
}

bool reportStoreStatus(const memo::Status& status) {
    const std::string message = storeMessage(status);
    // The return value comes from status.ok(), not from whether a message was shown.
    if (!message.empty()) showError(message);
    return status.ok();
}

// Returns askYesNo's answer: true for Yes.
bool confirmFolderDeletion() { return askYesNo(memo::text::kAskDeleteFolder, memo::text::kDeleteFolderCaption); }

} // namespace dm::memowindow
