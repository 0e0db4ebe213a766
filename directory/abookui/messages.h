// SPDX-License-Identifier: MIT
// The address book's message texts, exactly as users know them. The comment after each gives its
// string-table number, by which the address-book code refers to it.
#pragma once

namespace dm::abookui::msg {

// Shown when the book cannot be opened for editing, and by the own-entry check when editing is
// refused.
inline constexpr const char* kBookBusyOrMissing = // 5015
    "현재의 주소록 위치가 잘못 되어있거나\n다른 사용자가 주소록을 편집중입니다.\n변경하시거나 잠시 후 다시 시도바랍니다.";
// Messages 5019 and 5020 are used when the name or the ID is missing. The forbidden comma,
// backslash and slash have their own messages: 5030 and 5031.
inline constexpr const char* kNameMissingOrInvalid = // 5019
    "이름이 지정 안되었거나 잘못 되었습니다.\n다음 문자는 사용할 수 없습니다.\n\n= ' : \\ \" (공백)";
inline constexpr const char* kIdMissingOrInvalid = // 5020
    "ID가 지정 안되었거나 잘못 되었습니다.\n다음 문자는 사용할 수 없습니다.\n\n= ' : \\ \" (공백)";
inline constexpr const char* kBookFolderUnusable = // 5021
    "주소록 폴더가 존재하지 않거나 쓰기가 되지 않는 폴더입니다.\n다시 지정하여 주시기 바랍니다.";
inline constexpr const char* kOwnEntryMissing = // 5022
    "설정한 폴더의 주소록에는 나의 정보가 없습니다.\n주소록 설정을 실행합니다.\n\n";
inline constexpr const char* kChooseBookFolder = "주소록 파일이 있는 폴더를 지정하여 주시기 바랍니다."; // 5023
inline constexpr const char* kGroupNameMissing = "그룹 이름을 입력 바랍니다.";                        // 5024
inline constexpr const char* kGroupNameForbidden = "그룹이름에는 ',', '\\', '/'는 사용 못합니다.";      // 5025
inline constexpr const char* kGroupNameTaken = // 5026
    "이미 같은 이름의 그룹이 있습니다. 다른 이름을 입력 바랍니다.";
inline constexpr const char* kSaveFailedChangesDropped = // 5027
    "주소록을 저장중에 디스크 오류가 났습니다.\n수정한 사항이 모두 취소되었습니다.";
inline constexpr const char* kConfirmDeletePersons = "선택한 수신인(들)을 삭제하시겠습니까?"; // 5028
inline constexpr const char* kConfirmDeleteGroups = "선택한 그룹(들)을 삭제하시겠습니까?";    // 5029
inline constexpr const char* kNameForbidden = "이름에는 ',', '\\', '/'는 사용 못합니다.";       // 5030
inline constexpr const char* kIdForbidden = "ID에는 ',', '\\', '/'는 사용 못합니다.";           // 5031
inline constexpr const char* kAddressMissing = "IP주소가 없습니다. 입력 바랍니다.";             // 5032
inline constexpr const char* kAddressForbidden = "IP 주소에는 ',', '\\', '/'는 사용 못합니다."; // 5033
// PersonDialog fills %1 with the address as typed in the field.
inline constexpr const char* kAddressUnknown = "IP 주소 '%1'은(는) 잘못된 이름입니다.";         // 5034; %1: the entered address
// Shown only by the own-entry dialog, without the warning icon, when the check finds another
// person with the same name and ID. The entry is then accepted.
inline constexpr const char* kSameAddressUpdated = // 5095
    "이미 같은 IP 주소로 등록된 사람이 있습니다.\n새 정보로 갱신합니다.";
// PersonDialog appends a blank line and the other person's "name (id)".
inline constexpr const char* kSameNameAndId = "주소록에 같은 이름,ID가 등록되어 있습니다."; // 5717

inline constexpr const char* kImportPrompt = "불러오기를 할 다른 주소록 파일 폴더를 지정 바랍니다.";
// In both import texts, %1 is the folder that was read.
inline constexpr const char* kImported = "%1 폴더에서 성공적으로 주소록을 가져왔습니다.";
inline constexpr const char* kImportedNothing = "%1 폴더에는 주소록 항목이 없습니다.";

} // namespace dm::abookui::msg
