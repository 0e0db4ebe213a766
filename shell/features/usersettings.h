// SPDX-License-Identifier: MIT
// The user settings of the running program: loaded once at start-up, replaced by the settings
// dialog, saved as a whole at the end. It is the first feature, so it stops last and saves what
// the others changed. Features that only read get `values()` (const); the few changes made outside
// the dialog have a method each; memo windows and the memo listener get their narrow views.
#pragma once

#include "shell/features/feature.h"
#include "shell/settings/settings.h"
#include "shell/settings/views.h"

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
    // "부재중 상태(&B)".
    void setAbsent(bool absent) { m_values.sleep = absent; }
    // The shown memo folder, kept for the next start.
    void setShownFolder(const std::string& folder) { m_values.dataFolderCur = folder; }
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
