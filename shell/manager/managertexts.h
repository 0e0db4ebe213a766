// SPDX-License-Identifier: MIT
// The texts of discarding, the recycle bin and the memo manager, exactly as the product shows them.
#pragma once

namespace dm::manager::text {

inline constexpr const char* kAskDiscard = "메모를 버리시겠습니까?";
inline constexpr const char* kAskDiscardAll = "모두 버리기시겠습니까?";
inline constexpr const char* kNoticeTitle = "휴지통 알림";
inline constexpr const char* kNoticeText = "휴지통에 메모가 많이 모여 있습니다.\n\n더 많이 모이기 전에 정리 해 주세요...";
inline constexpr const char* kNoticeOk = "확인";
inline constexpr const char* kNoticeOpenManager = "관리창 띄우기";

inline constexpr const char* kManagerTitle = "메모 선택창";
inline constexpr const char* kRootLabel = "deskmemo";
inline constexpr const char* kAskRestore = "선택한 메모를 복구하시겠습니까?";
inline constexpr const char* kAskEmptyBin = "휴지통의 항목(들)을 모두 삭제 하시겠습니까?\n\n(잠긴 메모는 삭제 하지 않습니다.)";
inline constexpr const char* kAskDeleteSelected = "선택한 항목(들)을 삭제 하시겠습니까?\n\n(잠긴 메모는 삭제 하지 않습니다.)";
inline constexpr const char* kNoContent = "(내용없음)";
inline constexpr const char* kVisibleMarker = "(⊙⊙)";
// The help text up to the hidden marker; the marker and " : 숨겨진 메모" follow.
inline constexpr const char* kHelpText = "메모선택창을 띄우는 또 다른 방법은\n * Alt 키를 누르고 클릭을 하면 됩니다.\n\n"
                                         " ♂ : 메모를 항상위에 나타나게 합니다.\n ⇔ : 메모를 보통으로 나타나게 합니다.\n"
                                         " ↘ : 메모를 항상 밑에 있게 합니다.\n ◎ : 최신 정보로 갱신합니다.\n\n리스트에서\n"
                                         " ⊙⊙ : 보이는 메모\n";
inline constexpr const char* kHelpHiddenSuffix = " : 숨겨진 메모";

// Our own additions: the buttons and the search box.
inline constexpr const char* kDelete = "삭제";
inline constexpr const char* kSend = "보내기";
inline constexpr const char* kRestore = "복구";
inline constexpr const char* kEmptyBin = "휴지통 비우기";
inline constexpr const char* kNewFolder = "새 폴더";
inline constexpr const char* kRenameFolder = "이름 바꾸기";
inline constexpr const char* kDeleteFolder = "폴더 삭제";
inline constexpr const char* kShowOnDesktop = "바탕화면에 보이기";
inline constexpr const char* kClose = "닫기";
inline constexpr const char* kSearchPlaceholder = "메모 찾기 (내용, 제목, 보낸 사람)";
inline constexpr const char* kFolderColumn = "폴더";

} // namespace dm::manager::text
