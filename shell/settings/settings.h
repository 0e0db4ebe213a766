// SPDX-License-Identifier: MIT
// The user settings of deskmemo: every value of HKCU "Software\Vantrel\VelPad" with its type,
// default, bounds and validation. Load once at start-up (defaults first, then whatever the key
// holds), save as a whole when the settings dialog is confirmed and at exit. Texts are UTF-8 in
// memory; each is cut to what the 255-byte buffer of a Windows desktop holds in CP949.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry.h"
#include "support/cfxreg.h"

namespace dm::settings {

inline constexpr const char* kKeyPath = "Software\\Vantrel\\VelPad";
// The format bar's state below kKeyPath.
inline constexpr const char* kFormatBarKey = "ToolBars-Bar0";
// The desktop side's device synchronisation settings (filters of the sync provider, and whether
// new memos are marked for synchronisation).
inline constexpr const char* kActiveSyncKeyPath = "Software\\Vantrel\\deskmemo\\ActiveSync";
inline constexpr const char* kRecycledFolder = "RECYCLED";
inline constexpr const char* kUnnamedChatId = "(지정안됨)";
inline constexpr const char* kRegistryWriteFailed = "RegDB에 정보를 추가할 수 없습니다.";
inline constexpr uint32_t kStandardPort = 9710;
inline constexpr uint32_t kCustomColourFlag = 0x01000000;
inline constexpr uint32_t kDefaultCustomColour = 0x01C0C0C0;
inline constexpr int kDateFormatCount = 16;
inline constexpr int kTimeFormatCount = 8;

// What validation needs to know about the machine; the program fills it in at start-up.
struct Environment {
    std::string logonName;   // default for ID (and ChatID)
    std::string dataRoot;    // default and fallback for the address-book folders
    bool socketsAvailable = true; // false forces ServerUse off
    // The (virtual) screen: origin and size in pixels, and the display depth in bits per pixel.
    int screenLeft = 0, screenTop = 0, screenWidth = 1024, screenHeight = 768;
    int colourDepth = 32;
    // The default memo font when the Font sub-key is missing: 10 points (a LOGFONT height at
    // 96 dpi) in the system's default face (empty face: the toolkit's default).
    int defaultFontHeight = -13;
    std::string defaultFontFace;
};

struct Settings {
    // Identity
    std::string owner;
    std::string id;
    std::string chatId;
    std::string eMail;

    // Network, peer messaging and absence
    bool useNetwork = true;
    bool opForward = false;
    std::string opForwardAddrList;
    bool convVirtToReal = false;
    std::string myAddress;
    bool addrIsNumber = true;
    std::string lastIpAddr;
    bool userPort = false;
    uint32_t userPortNum = kStandardPort;
    bool checkPing = true;
    bool closeAfterSend = false;
    bool notifyUnsend = true;
    bool sleep = false;
    std::string sleepText = "저는 현재 부재중입니다.";
    bool checkRecMemo = true;
    bool showRecvTop = true;

    // Directory
    uint32_t useAddress1 = 0; // 0 AddressBook1, 1 AddressBook2, 2 or more the directory server
    std::string addressBook1;
    std::string addressBook2;
    std::string srvMyId;
    std::string srvMyPwd; // plain in memory; XORed with 0x1E in the registry
    std::string srvMyName;
    bool srvUseOrgAddr = false;
    bool serverUse = false;
    std::string serverAdbId;
    std::string serverAddr;
    std::string serverAddr2;
    std::string serverAddrL;
    bool serverAutoLogon = true;
    bool serverUsrSrvName = false;

    // Chat
    int32_t defChatFace = 0;
    int32_t userChatFace = -1;
    std::string chatFaceFile;
    std::array<std::string, 12> chatFunc{"", "안녕하세요?", "안녕히 계세요..."}; // ChatFunc1..12

    // Memo windows and shell
    bool sound = true;
    bool animation = true;
    bool showTitle = false;
    bool hideBorder = false;
    bool autoManager = false;
    int dateFormat = 0;
    int timeFormat = 0;
    std::string dataFolderCur;
    uint32_t defMemoColorIndex = 0;
    uint32_t customColour = kDefaultCustomColour; // not stored; follows DefMemoColorIndex
    uint32_t defTextColor = 0; // COLORREF 0x00BBGGRR, black
    int32_t initMemoWidth = 300;
    int32_t initMemoHeight = 200;
    bool showScrollBar = false;
    bool useKey = false;
    bool useKeyRec = false;
    std::string passKey; // scrambled (CfxEncrypt); saved only by savePassKey
    int32_t managerOriLeft = 0, managerOriTop = 0, managerOriWidth = 0, managerOriHeight = 0;
    bool useRecycled = false;
    bool makeTransparent = false;
    int32_t transparency = 128;
    int32_t fontFormatBarPosX = 0, fontFormatBarPosY = 0;
    bool fontFormatBarFloat = false;
    bool fontFormatBarShown = false; // "ToolBars-Bar0\Visible": the format bar was on at the last exit

    CfxLogFont font; // the Font sub-key; always present after load

    // The port to listen on by these settings (the command line may override it).
    uint32_t listeningPort() const { return userPort && userPortNum != 0 ? userPortNum : kStandardPort; }
};

// The values start-up reads before everything else (networking and the port).
struct NetworkStart {
    bool useNetwork = true;
    bool userPort = false;
    uint32_t userPortNum = kStandardPort;
    bool checkPing = true;
};
NetworkStart readNetworkStart(const reg::Store& store);

// Where the device synchronisation manager is installed (the default value of its App Paths
// key in HKLM); empty when it is not.
inline constexpr const char* kSyncManagerKeyPath =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\WCESMGR.EXE";
std::string syncManagerPath(const reg::Store& store);

// Whether new memos are marked "설정에 따른 ActiveSync" (flag 0x100) when a device
// synchronisation manager is installed: the dword "SyncNewMemo" of kActiveSyncKeyPath, on when
// absent or of another type.
bool syncNewMemos(const reg::Store& store);
// What a new memo gets: a sync manager is installed and syncNewMemos is on.
bool markNewMemosForSync(const reg::Store& store);

// Defaults for this environment, then the key's values, then validation. Never fails: an
// unreadable store leaves the defaults.
Settings load(const reg::Store& store, const Environment& env);
// Applies the defaults that depend on the environment and every bound and rule to `s`
// (used by load; exposed so dialogs can validate the same way).
void validate(Settings& s, const Environment& env);

// Writes every value except PassKey (LastIPAddr only while AddrIsNumber is on; "RECYCLED" as an
// empty DataFolderCur). False when the key cannot be written (nothing is then changed; the
// desktop tells the user kRegistryWriteFailed).
bool save(reg::Store& store, const Settings& s);
// Writes PassKey alone (when the password changes). Same failure handling as save().
bool savePassKey(reg::Store& store, const std::string& passKey);

// Every value as the registry would hold it after save(), as name and text ("1", "-1", "김철수"),
// in the order of the key; the Font sub-key's values are named "Font\Height" and so on.
// SrvMyPwd is shown masked ("***") and PassKey as stored.
std::vector<std::pair<std::string, std::string>> describe(const Settings& s);

// The chat nickname rule: the part before the first of = ' space \ : " . , ` ? * | ;
// or "(지정안됨)" when that part is empty.
std::string cutChatId(const std::string& chatId);
// The server password as stored: every byte of its CP949 form XORed with 0x1E (and back).
std::string scrambleServerPassword(const std::string& plainUtf8);
std::string unscrambleServerPassword(const std::string& stored);

} // namespace dm::settings
