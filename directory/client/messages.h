// SPDX-License-Identifier: MIT
// The directory client's texts, exactly as users know them (UTF-8).
#pragma once

namespace dm::dirclient::text {

// hostNotReached shows this when the host check fails and the operation was not abandoned.
inline constexpr const char* kHostDown = "서버가 동작하지 않거나 네트웍 이상으로 서버에 접속할 수 없습니다."; // 5114
// Shown when an exchange fails, and also when the user abandons the host check.
inline constexpr const char* kCannotConnect =
    "서버에 접속할 수 없습니다.\n\n* 질못 입력된 서버 주소이거나\n*서버에 너무 많은 "
    "사람이 접속되어 있거나\n*서비가 현재 정비 중입니다."; // 5725
// %1 gets the ERROR value of the logon reply, converted from CP949; the unknown-reason text is
// used when the reply has no ERROR line.
inline constexpr const char* kLogonRefused = "다음과 같은 이유로 서버에 Login 하지 못했습니다.\n\n%1";
inline constexpr const char* kLogonRefusedUnknown = "알 수 없는 이유로 서버에 Login 하지 못했습니다.";
// %1 gets the text of an Error reply to the community list; the unknown-reason text covers every
// other reply that is not a directory.
inline constexpr const char* kListRefused = "다음 이유로 서버로부터 주소록을 받지 못했습니다.\n\n%1";
inline constexpr const char* kListRefusedUnknown = "알수 없는 이유로 서버로부터 주소록을 받지 못했습니다.";
inline constexpr const char* kAskDisconnect = "서버 접속을 해지 하시겠습니까?";  // 5718
// listingRequest reports this without sending anything when no session is open.
inline constexpr const char* kPleaseLogOn = "서버에 로그온 하시기 바랍니다.";    // 5719
inline constexpr const char* kAnalysing = "자료를 분석 중입니다...";             // 5722
inline constexpr const char* kChartReceived = "조직도 자료 수신 완료.";          // 5723
inline constexpr const char* kRequesting = "서버에 자료를 요청하는 중입니다..."; // 5724
// %1 gets the text of a group reply of kind Error.
inline constexpr const char* kChartError = "오류 : %1";
// For an empty search reply, kNoResults goes to the message box and kNoMatch to the status line.
inline constexpr const char* kNoResults = "찾기 결과 자료가 없습니다. 다시 시도 바랍니다."; // 5727
inline constexpr const char* kNoMatch = "일치 자료 없음.";                                  // 5728
// The status line text for any listing reply that is not a directory.
inline constexpr const char* kTransferFailed = "자료 전송 실패.";                           // 5729
inline constexpr const char* kSearchReceived = "찾기 결과 수신 완료.";                      // 5730
inline constexpr const char* kRefreshCommunities = "서버 주소록을 갱신 바랍니다.";
inline constexpr const char* kCommunitySource = "서버 커뮤니티: %1";

// The progress of one exchange.
inline constexpr const char* kStepConnecting = "서버에 연결합니다...";
// Shown for the exchange's Requesting step; every other step shows kStepFetching.
inline constexpr const char* kStepRequesting = "서버에 자료를 요청합니다...";
inline constexpr const char* kStepFetching = "결과를 가져오는 중입니다...";

} // namespace dm::dirclient::text
