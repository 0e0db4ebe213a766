// SPDX-License-Identifier: MIT
// The texts of the memo store's statuses, exactly as the desktop shows them (the store itself
// shows nothing; shell/memowindow/storemessages.h picks the text for a status), and the name
// new folders are given.
#pragma once

#include <string>
#include <string_view>

namespace dm::memo::text {

inline constexpr const char* kCannotOpen = "파일을 불러오기를 할 수 없습니다.";
inline constexpr const char* kBadFile = "파일을 읽는중에 오류가 났습니다. 초기화 합니다.";
inline constexpr const char* kCannotCreate = "파일로 저장할 수 없습니다. 읽기 전용이거나 용량 부족입니다.";
inline constexpr const char* kWriteFailed = "파일을 저장할 수 없습니다.\n쓰기중에 오류가 났거나 디스크 용량이 부족합니다.";
inline constexpr const char* kTooManyMemos = "더이상 메모를 만들 수 없습니다. \n\n최대 %d 까지입니다.";

inline constexpr const char* kNewFolder = "새 폴더";
inline constexpr const char* kCannotCreateFolder = "더 이상 폴더를 만들 수 없습니다.";
inline constexpr const char* kCannotRenameRecycleBin = "휴지통의 이름은 변경할 수 없습니다.";
inline constexpr const char* kCannotRename = "이미 같은 이름이 있거나 다음 문자가 있어서 이름을 변경할 수 없습니다.\n\n"
                                             "\\ / : ? \\\" < > |\"\n";
inline constexpr const char* kCannotDeleteRecycleBin = "휴지통은 삭제할 수 없습니다.";
inline constexpr const char* kAskDeleteFolder = "선택한 폴더를 삭제 하시겠습니까 ?";
inline constexpr const char* kDeleteFolderCaption = "폴더 삭제";
inline constexpr const char* kCannotDeleteFile = "파일 %s를 삭제할 수 없습니다.\n다른 응용프로그램이 사용중 이거나 읽기 전용입니다.";
inline constexpr const char* kCannotDeleteFolder = "폴더를 삭제할 수 없습니다.";

// The text with its one "%s" or "%d" replaced by `value`.
inline std::string fillIn(std::string_view pattern, std::string_view value) {
    std::string out(pattern);
    size_t at = out.find('%');
    while (at != std::string::npos && at + 1 < out.size() && out[at + 1] != 's' && out[at + 1] != 'd')
        at = out.find('%', at + 1);
    if (at != std::string::npos && at + 1 < out.size()) out.replace(at, 2, value);
    return out;
}

} // namespace dm::memo::text
