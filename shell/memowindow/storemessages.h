// SPDX-License-Identifier: MIT
// The memo store's statuses as the desktop tells them to the user. The store itself shows
// nothing (memo/status.h); whoever acts for the user turns its status into one of these messages
// at the moment the store returns it, so the texts and their moments stay those of the product.
#pragma once

#include "memo/status.h"

#include <string>

namespace dm::memowindow {

// The message for `status`, exactly as the desktop shows it (UTF-8): "파일을 불러오기를 할 수
// 없습니다." for CannotOpen, "더이상 메모를 만들 수 없습니다. ..." with the limit for
// TooManyMemos, the file's name in "파일 %s를 삭제할 수 없습니다. ..." and so on. Empty for Ok and
// for a refusal that says nothing (Refused).
std::string storeMessage(const memo::Status& status);

// Shows storeMessage(status) through the prompter with the stop icon when there is a message.
// Returns status.ok().
bool reportStoreStatus(const memo::Status& status);

// The question before a folder is deleted ("선택한 폴더를 삭제 하시겠습니까 ?", caption "폴더
// 삭제", Yes/No): what the desktop passes to MemoStore::deleteFolder as its confirmation.
bool confirmFolderDeletion();

} // namespace dm::memowindow
