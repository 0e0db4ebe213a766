// SPDX-License-Identifier: MIT
// Discarding memos and the memo manager as a feature of the desktop program: it carries out the
// tray's "메모 선택창" and "모두 버리기" and the memo windows' "버리기" (the close box, Alt+F4) and
// "메모 선택창", checks the recycle bin on the tick, and closes its windows at the end. The memo
// desk gives it the memo store and the open memos. The manager's "보내기" hands the memo to whoever
// carries out the memo windows' "보내기" (the messaging feature), once the network is up.
#pragma once

#include "shell/features/feature.h"
#include "shell/manager/managerhost.h"
#include "shell/manager/memomanager.h"

namespace dm::app {
class CommandRouter;
class MemoDesk;
class Sounds;
class UserSettings;
struct ProgramContext;
} // namespace dm::app

namespace dm::manager {

class MemoManagerFeature : public app::Feature, public ManagerHost {
public:
    MemoManagerFeature(const app::ProgramContext& context, app::UserSettings& settings, app::MemoDesk& desk,
                       app::Sounds& sounds, app::CommandRouter& commands);
    ~MemoManagerFeature() override;

    MemoManager& manager() { return m_manager; }
    ManagerWindow* window() const { return m_manager.window(); }

    // app::Feature
    void tick() override { m_manager.tick(); }
    void stop(std::vector<std::string>& failures) override;

    // ManagerHost
    memo::MemoStore& memoStore() override;
    memo::MemoList& openMemoList() override;
    std::vector<memowindow::MemoWindow*> openMemoWindows() const override;
    const settings::Settings& managerSettings() const override;
    void setShownFolder(const std::string& folder) override;
    void setManagerPlacement(int left, int top, int width, int height) override;
    std::string ownAddress() const override;
    void playDiscardSound() override;
    bool canSend() const override;
    void sendMemo(memowindow::MemoWindow& window) override;

private:
    const app::ProgramContext& m_context;
    app::UserSettings& m_settings;
    app::MemoDesk& m_desk;
    app::Sounds& m_sounds;
    app::CommandRouter& m_commands;
    MemoManager m_manager;
    QMetaObject::Connection m_memoClosed;
};

} // namespace dm::manager
