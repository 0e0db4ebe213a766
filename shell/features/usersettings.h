// SPDX-License-Identifier: MIT
// The user settings of the running program: loaded once at start-up, replaced by the settings
// dialog, saved as a whole at the end. It is the first feature, so it stops last and saves what
// the others changed. Features that only read get `values()` (const); the few changes made outside
// the dialog have a method each; memo windows and the memo listener get their narrow views.
#pragma once

#include "shell/features/feature.h"
#include "shell/settings/settings.h"
#include "shell/settings/views.h"

#include <array>
#include <string>

namespace dm::reg {
class Store;
}

namespace dm::app {

class UserSettings : public Feature {
public:
    UserSettings(reg::Store& registry, settings::Settings values);
    UserSettings(const UserSettings&) = delete;
    UserSettings& operator=(const UserSettings&) = delete;

    const settings::Settings& values() const { return m_values; }

    // The identity check names a user without one.
    void setIdentity(const std::string& owner, const std::string& id);
    // The own address found at start-up (saved while AddrIsNumber is on).
    void setLastAddress(const std::string& address) { m_values.lastIpAddr = address; }
    // The name the directory server reported at the last logon (SrvMyName).
    void setServerName(const std::string& name) { m_values.srvMyName = name; }
    // "부재중 상태(&B)".
    void setAbsent(bool absent) { m_values.sleep = absent; }
    // The recipient dialog's source (UseAddress1).
    void setAddressSource(int use) { m_values.useAddress1 = uint32_t(use); }
    // The shown memo folder, kept for the next start.
    void setShownFolder(const std::string& folder) { m_values.dataFolderCur = folder; }
    // Where the memo manager window was last (ManagerOriLeft, -Top, -Width, -Height).
    void setManagerPlacement(int left, int top, int width, int height) {
        m_values.managerOriLeft = left;
        m_values.managerOriTop = top;
        m_values.managerOriWidth = width;
        m_values.managerOriHeight = height;
    }
    // The format bar's state (ToolBars-Bar0\Visible, FontFormatBarFloat, FontFormatBarPosX/-PosY).
    void setFormatBar(bool shown, bool floating, int x, int y) {
        m_values.fontFormatBarShown = shown;
        m_values.fontFormatBarFloat = floating;
        m_values.fontFormatBarPosX = x;
        m_values.fontFormatBarPosY = y;
    }
    // The chat window's "대화명, 얼굴 바꾸기" and "단축키 정의".
    void setChatLook(const std::string& chatId, int defChatFace, int userChatFace, const std::string& chatFaceFile);
    void setQuickTexts(const std::array<std::string, 12>& texts) { m_values.chatFunc = texts; }
    // The settings dialog was confirmed (it has saved them).
    void replace(const settings::Settings& values) { m_values = values; }

    settings::MemoWindowView& memoWindows() { return m_memoWindows; }
    const settings::AbsenceView& absence() const { return m_absence; }

    // Writes every value; false when the registry cannot be written.
    bool save();
    // The end: saves, reporting a failure as "설정: RegDB에 정보를 추가할 수 없습니다.".
    void stop(std::vector<std::string>& failures) override;

private:
    reg::Store& m_registry;
    settings::Settings m_values;
    settings::MemoWindowView m_memoWindows{m_values};
    settings::AbsenceView m_absence{m_values};
};

} // namespace dm::app
