// SPDX-License-Identifier: MIT
// The address book's message texts, by their string-table numbers, exactly as users know them.
#pragma once

namespace dm::abookui::msg {

inline constexpr const char* k5015 =
    "현재의 주소록 위치가 잘못 되어있거나\n다른 사용자가 주소록을 편집중입니다.\n변경하시거나 잠시 후 다시 시도바랍니다.";
inline constexpr const char* k5019 =
    "이름이 지정 안되었거나 잘못 되었습니다.\n다음 문자는 사용할 수 없습니다.\n\n= ' : \\ \" (공백)";
inline constexpr const char* k5020 =
    "ID가 지정 안되었거나 잘못 되었습니다.\n다음 문자는 사용할 수 없습니다.\n\n= ' : \\ \" (공백)";
inline constexpr const char* k5021 =
    "주소록 폴더가 존재하지 않거나 쓰기가 되지 않는 폴더입니다.\n다시 지정하여 주시기 바랍니다.";
inline constexpr const char* k5022 = "설정한 폴더의 주소록에는 나의 정보가 없습니다.\n주소록 설정을 실행합니다.\n\n";
inline constexpr const char* k5023 = "주소록 파일이 있는 폴더를 지정하여 주시기 바랍니다.";
inline constexpr const char* k5024 = "그룹 이름을 입력 바랍니다.";
inline constexpr const char* k5025 = "그룹이름에는 ',', '\\', '/'는 사용 못합니다.";
inline constexpr const char* k5026 = "이미 같은 이름의 그룹이 있습니다. 다른 이름을 입력 바랍니다.";
inline constexpr const char* k5027 = "주소록을 저장중에 디스크 오류가 났습니다.\n수정한 사항이 모두 취소되었습니다.";
inline constexpr const char* k5028 = "선택한 수신인(들)을 삭제하시겠습니까?";
inline constexpr const char* k5029 = "선택한 그룹(들)을 삭제하시겠습니까?";
inline constexpr const char* k5030 = "이름에는 ',', '\\', '/'는 사용 못합니다.";
inline constexpr const char* k5031 = "ID에는 ',', '\\', '/'는 사용 못합니다.";
inline constexpr const char* k5032 = "IP주소가 없습니다. 입력 바랍니다.";
inline constexpr const char* k5033 = "IP 주소에는 ',', '\\', '/'는 사용 못합니다.";
inline constexpr const char* k5034 = "IP 주소 '%1'은(는) 잘못된 이름입니다."; // %1: the entered address
inline constexpr const char* k5095 = "이미 같은 IP 주소로 등록된 사람이 있습니다.\n새 정보로 갱신합니다.";
inline constexpr const char* k5717 = "주소록에 같은 이름,ID가 등록되어 있습니다.";

inline constexpr const char* kImportPrompt = "불러오기를 할 다른 주소록 파일 폴더를 지정 바랍니다.";
inline constexpr const char* kImported = "%1 폴더에서 성공적으로 주소록을 가져왔습니다.";
inline constexpr const char* kImportedNothing = "%1 폴더에는 주소록 항목이 없습니다.";

} // namespace dm::abookui::msg
