// SPDX-License-Identifier: MIT
#include "shell/settings/settings.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/cp949.h"
#include "platform/fileutil.h"

namespace dm::settings {
namespace {

// Since the NUL counts against the 255 bytes, at most 254 bytes of text fit.
constexpr size_t kTextBuffer = 255; // bytes, NUL included
// The mask is applied to each CP949 byte, never to UTF-8.
constexpr char kPasswordMask = 0x1E;

// Every plainly stored value with its name, so that load and save cannot drift apart. Values
// with rules of their own (SrvMyPwd, LastIPAddr, DataFolderCur, DefTextColor, PassKey, Font)
// are handled beside this list.
template <typename S, typename Visit>
void forEachPlainValue(S& s, Visit v) {
    // Templated on S so the same list drives Reader on a mutable Settings and Writer on a const
    // one. The order of the calls is the order save writes and describe lists.
    v("Owner", s.owner);
    v("ID", s.id);
    v("ChatID", s.chatId);
    v("EMail", s.eMail);
    v("UseNetwork", s.useNetwork);
    v("OpForward", s.opForward);
    v("OpForwardAddrList", s.opForwardAddrList);
    v("ConvVirtToReal", s.convVirtToReal);
    v("MyAddress", s.myAddress);
    v("AddrIsNumber", s.addrIsNumber);
    v("UserPort", s.userPort);
    v("UserPortNum", s.userPortNum);
    v("CheckPing", s.checkPing);
    v("CloseAfterSend", s.closeAfterSend);
    v("NotifyUnsend", s.notifyUnsend);
    v("Sleep", s.sleep);
    v("SleepText", s.sleepText);
    v("CheckRecMemo", s.checkRecMemo);
    v("ShowRecvTop", s.showRecvTop);
    v("UseAddress1", s.useAddress1);
    v("AddressBook1", s.addressBook1);
    v("AddressBook2", s.addressBook2);
    v("SrvMyID", s.srvMyId);
    v("SrvMyName", s.srvMyName);
    v("SrvUseOrgAddr", s.srvUseOrgAddr);
    v("ServerUse", s.serverUse);
    v("ServerAdbID", s.serverAdbId);
    v("ServerAddr", s.serverAddr);
    v("ServerAddr2", s.serverAddr2);
    v("ServerAddrL", s.serverAddrL);
    v("ServerAutoLogon", s.serverAutoLogon);
    v("ServerUsrSrvName", s.serverUsrSrvName);
    v("DefChatFace", s.defChatFace);
    v("UserChatFace", s.userChatFace);
    v("ChatFaceFile", s.chatFaceFile);
    // Names run ChatFunc1..ChatFunc12, with index 0 written as "ChatFunc1".
    for (size_t i = 0; i < s.chatFunc.size(); ++i) v(("ChatFunc" + std::to_string(i + 1)).c_str(), s.chatFunc[i]);
    v("Sound", s.sound);
    v("Animation", s.animation);
    v("ShowTitle", s.showTitle);
    v("HideBorder", s.hideBorder);
    v("AutoManager", s.autoManager);
    v("DateFormat", s.dateFormat);
    v("TimeFormat", s.timeFormat);
    v("DefMemoColorIndex", s.defMemoColorIndex);
    v("InitMemoWidth", s.initMemoWidth);
    v("InitMemoHeight", s.initMemoHeight);
    v("ShowScrollBar", s.showScrollBar);
    v("UseKey", s.useKey);
    v("UseKeyRec", s.useKeyRec);
    v("ManagerOriLeft", s.managerOriLeft);
    v("ManagerOriTop", s.managerOriTop);
    v("ManagerOriWidth", s.managerOriWidth);
    v("ManagerOriHeight", s.managerOriHeight);
    v("UseRecycled", s.useRecycled);
    v("MakeTransparent", s.makeTransparent);
    v("Transparency", s.transparency);
    v("FontFormatBarPosX", s.fontFormatBarPosX);
    v("FontFormatBarPosY", s.fontFormatBarPosY);
    v("FontFormatBarFloat", s.fontFormatBarFloat);
}

// A text as a Windows desktop's 255-byte buffer receives it.
std::string cutToBuffer(const std::string& utf8) {
    // Length is measured in CP949 because that is what the buffer holds. A text under 255 CP949
    // bytes comes back as the original UTF-8; a 300-byte one is truncated to 254 bytes and
    // converted back.
    std::string bytes = cp949::fromUtf8(utf8);
    if (bytes.size() < kTextBuffer) return utf8;
    return cp949::toUtf8(cp949::truncate(bytes, kTextBuffer - 1));
}

// Each overload changes `out` only when the read reports success, so a missing value keeps the
// default set before reading. `text` is scratch space reused across string reads.
struct Reader {
    const CfxRegKey& key;
    std::string text;
    void operator()(const char* name, std::string& out) {
        if (key.readString(name, text)) out = cutToBuffer(text);
    }
    // Any nonzero dword counts as true.
    void operator()(const char* name, bool& out) {
        uint32_t v;
        if (key.readDword(name, v)) out = v != 0;
    }
    void operator()(const char* name, uint32_t& out) { key.readDword(name, out); }
    // The dword's bits are reinterpreted, so 0xFFFFFFFF reads back as -1 (the userChatFace
    // default).
    void operator()(const char* name, int32_t& out) {
        uint32_t v;
        if (key.readDword(name, v)) out = int32_t(v);
    }
};

// Mirrors Reader. Bools become 1 or 0, and int32 values are stored as their two's-complement bits,
// so -1 is written as 0xFFFFFFFF and Reader turns it back into -1.
struct Writer {
    CfxRegKey& key;
    void operator()(const char* name, const std::string& value) { CfxRegWrite(&key, name, std::string_view(value)); }
    void operator()(const char* name, bool value) { CfxRegWrite(&key, name, uint32_t(value ? 1 : 0)); }
    void operator()(const char* name, uint32_t value) { CfxRegWrite(&key, name, value); }
    void operator()(const char* name, int32_t value) { CfxRegWrite(&key, name, uint32_t(value)); }
};

bool isChatIdStop(char c) {
    return std::string_view("=' \\:\".,`?*|;").find(c) != std::string_view::npos;
}

// Runs `fill` inside a single update of the CurrentUser hive. The key is created first so a fresh
// hive gets it before any value is written; the result is whatever update returns.
bool writeKey(reg::Store& store, const std::function<void(CfxRegKey&)>& fill) {
    return store.update(reg::Hive::CurrentUser, [&](reg::HiveData& hive) {
        CfxRegKey key(hive, kKeyPath);
        key.create();
        fill(key);
    });
}

} // namespace

// For example, "kim.cs" gives "kim", while ".x" and "" both give kUnnamedChatId.
std::string cutChatId(const std::string& chatId) {
    // The stop characters are ASCII, and no UTF-8 multi-byte sequence contains ASCII bytes.
    size_t stop = 0;
    while (stop < chatId.size() && !isChatIdStop(chatId[stop])) ++stop;
    return stop == 0 ? std::string(kUnnamedChatId) : chatId.substr(0, stop);
}

// XOR with the same mask is its own inverse, so
// unscrambleServerPassword(scrambleServerPassword(p)) restores p as long as p converts to CP949.
std::string scrambleServerPassword(const std::string& plainUtf8) {
    std::string bytes = cp949::fromUtf8(plainUtf8);
    for (char& c : bytes) c ^= kPasswordMask;
    return bytes;
}

std::string unscrambleServerPassword(const std::string& stored) {
    std::string bytes = stored;
    for (char& c : bytes) c ^= kPasswordMask;
    return cp949::toUtf8(bytes);
}

// Reads only the four start-up values into a default Settings, so absent ones keep their defaults.
// Unlike load, no validation runs.
NetworkStart readNetworkStart(const reg::Store& store) {
    reg::HiveData hive = store.load(reg::Hive::CurrentUser);
    CfxRegKey key(hive, kKeyPath);
    Settings s;
    Reader read{key, {}};
    read("UseNetwork", s.useNetwork);
    read("UserPort", s.userPort);
    read("UserPortNum", s.userPortNum);
    read("CheckPing", s.checkPing);
    return {s.useNetwork, s.userPort, s.userPortNum, s.checkPing};
}

std::string syncManagerPath(const reg::Store& store) {
    std::string path;
    // Any result other than Ok, including a missing key, yields an empty path.
    if (store.getString(reg::Hive::LocalMachine, kSyncManagerKeyPath, "", path) != reg::Result::Ok) return {};
    return path;
}

bool syncNewMemos(const reg::Store& store) {
    uint32_t value = 1;
    // Starting at 1 and answering true on any non-Ok result makes a missing value count as on.
    if (store.getDword(reg::Hive::CurrentUser, kActiveSyncKeyPath, "SyncNewMemo", value) != reg::Result::Ok) return true;
    return value != 0;
}

bool markNewMemosForSync(const reg::Store& store) { return !syncManagerPath(store).empty() && syncNewMemos(store); }

void validate(Settings& s, const Environment& env) {
    // Order matters here. The id default is applied first, so when id, owner and srvMyId are all
    // empty, both chatId and srvMyId end up as the logon name.
    if (s.id.empty()) s.id = env.logonName;
    if (s.chatId.empty()) s.chatId = s.owner.empty() ? env.logonName : s.owner;
    s.chatId = cutChatId(s.chatId);
    if (s.srvMyId.empty()) s.srvMyId = s.id;

    for (std::string* book : {&s.addressBook1, &s.addressBook2}) {
        // A network share (beginning with a backslash) cannot be checked from here; any other
        // folder must be enterable.
        std::error_code ec;
        // The error_code overload keeps a bad path from throwing; the path is simply replaced with
        // dataRoot.
        if (book->empty() || ((*book)[0] != '\\' && !std::filesystem::is_directory(*book, ec))) *book = env.dataRoot;
    }
    if (!env.socketsAvailable) s.serverUse = false;
    // serverAddrL must name one of the two configured servers; anything else is reset to
    // serverAddr.
    if (s.serverAddrL != s.serverAddr && s.serverAddrL != s.serverAddr2) s.serverAddrL = s.serverAddr;

    if (s.dateFormat < 0 || s.dateFormat >= kDateFormatCount) s.dateFormat = 0;
    if (s.timeFormat < 0 || s.timeFormat >= kTimeFormatCount) s.timeFormat = 0;
    if (equalsIgnoreCase(s.dataFolderCur, kRecycledFolder)) s.dataFolderCur.clear();

    // Above 8 bits per pixel, a code carrying kCustomColourFlag is kept and mirrored into
    // customColour, and only indexes above 12 are reset. At 8 bits or fewer, only indexes 0..6
    // survive, so a custom code (at least 0x01000000) becomes 0.
    if (env.colourDepth > 8) {
        if (s.defMemoColorIndex & kCustomColourFlag)
            s.customColour = s.defMemoColorIndex;
        else if (s.defMemoColorIndex > 12)
            s.defMemoColorIndex = 0;
    } else if (s.defMemoColorIndex > 6) {
        s.defMemoColorIndex = 0;
    }

    // Unlike std::clamp, min over max needs no lower ≤ upper. A screen narrower than 150 yields
    // its own width. On a 1024-wide screen, 100 becomes 150 and 2000 becomes 1024.
    s.initMemoWidth = std::min(std::max(s.initMemoWidth, 150), env.screenWidth);
    s.initMemoHeight = std::min(std::max(s.initMemoHeight, 100), env.screenHeight);
    s.transparency = std::clamp(s.transparency, 10, 245);

    // The bar must keep at least 32×16 pixels on screen. On a 1024×768 screen at 0,0, x = 1000
    // exceeds 992, so the bar moves to (0,0).
    bool barOffScreen = s.fontFormatBarPosX > env.screenLeft + env.screenWidth - 32 ||
                        s.fontFormatBarPosY > env.screenTop + env.screenHeight - 16 ||
                        s.fontFormatBarPosX < env.screenLeft || s.fontFormatBarPosY < env.screenTop;
    if (barOffScreen) s.fontFormatBarPosX = s.fontFormatBarPosY = 0;

    // The character set is forced after reading, whatever the stored Font sub-key holds.
    s.font.charSet = 129;
}

Settings load(const reg::Store& store, const Environment& env) {
    Settings s;
    // The font defaults come from the environment before reading, so they stay when the Font
    // sub-key is missing.
    s.font.height = env.defaultFontHeight;
    s.font.faceName = env.defaultFontFace;

    reg::HiveData hive = store.load(reg::Hive::CurrentUser);
    CfxRegKey key(hive, kKeyPath);
    Reader read{key, {}};
    forEachPlainValue(s, read);
    std::string text;
    // The password is unscrambled before cutting, so the byte limit applies to the plain text.
    if (key.readString("SrvMyPwd", text)) s.srvMyPwd = cutToBuffer(unscrambleServerPassword(text));
    // These three are read outside the list because save writes them by rules of their own
    // (PassKey not at all).
    read("LastIPAddr", s.lastIpAddr);
    read("DataFolderCur", s.dataFolderCur);
    read("PassKey", s.passKey);
    CfxRegReadColor(&key, "DefTextColor", s.defTextColor, 0);
    CfxRegKey fontKey = key.subKey("Font");
    if (fontKey.exists()) CfxRegRead(&fontKey, s.font);
    CfxRegKey barKey = key.subKey(kFormatBarKey);
    uint32_t shown = 0;
    // Visible is taken only when the sub-key exists and the dword read succeeds; otherwise
    // fontFormatBarShown keeps its default.
    if (barKey.exists() && barKey.readDword("Visible", shown)) s.fontFormatBarShown = shown != 0;

    // Validation runs last, so stored values and defaults pass through the same bounds.
    validate(s, env);
    return s;
}

namespace {
// Everything save() writes, into a key of a hive in memory.
void fillKey(CfxRegKey& key, const Settings& s) {
    // Shared by save and describe, which is why describe matches what save writes.
    Writer write{key};
    forEachPlainValue(s, write);
    CfxRegWrite(&key, "SrvMyPwd", std::string_view(scrambleServerPassword(s.srvMyPwd)));
    // LastIPAddr is written only while addrIsNumber is on.
    if (s.addrIsNumber) write("LastIPAddr", s.lastIpAddr);
    write("DataFolderCur", equalsIgnoreCase(s.dataFolderCur, kRecycledFolder) ? std::string() : s.dataFolderCur);
    CfxRegWriteColor(&key, "DefTextColor", s.defTextColor);
    CfxRegKey fontKey = key.subKey("Font");
    CfxRegWrite(&fontKey, s.font);
    CfxRegKey barKey = key.subKey(kFormatBarKey);
    CfxRegWrite(&barKey, "Visible", uint32_t(s.fontFormatBarShown ? 1 : 0));
}
} // namespace

// PassKey is not written here; only savePassKey stores it.
bool save(reg::Store& store, const Settings& s) {
    return writeKey(store, [&](CfxRegKey& key) { fillKey(key, s); });
}

std::vector<std::pair<std::string, std::string>> describe(const Settings& s) {
    // Saving into a hive in memory gives exactly what save() writes.
    reg::HiveData hive;
    CfxRegKey key(hive, kKeyPath);
    fillKey(key, s);
    // These lines overwrite the scrambled password with "***" (or empty) and add PassKey, which
    // fillKey never writes.
    CfxRegWrite(&key, "SrvMyPwd", std::string_view(s.srvMyPwd.empty() ? "" : "***"));
    CfxRegWrite(&key, "PassKey", std::string_view(s.passKey));
    std::vector<std::pair<std::string, std::string>> out;
    auto list = [&](const CfxRegKey& k, const std::string& prefix) {
        // Dwords are listed as signed, so 0xFFFFFFFF appears as "-1".
        for (const reg::Value& v : hive.findKey(k.path())->values)
            out.emplace_back(prefix + v.name, v.type == reg::Type::Dword ? std::to_string(int32_t(v.dword)) : v.data);
    };
    list(key, "");
    list(key.subKey("Font"), "Font\\");
    list(key.subKey(kFormatBarKey), std::string(kFormatBarKey) + "\\");
    return out;
}

// Only PassKey is written; every other value in the key stays as it was.
bool savePassKey(reg::Store& store, const std::string& passKey) {
    return writeKey(store, [&](CfxRegKey& key) { CfxRegWrite(&key, "PassKey", std::string_view(passKey)); });
}

} // namespace dm::settings
