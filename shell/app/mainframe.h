// SPDX-License-Identifier: MIT
// The main frame: never shown, it owns the tray icon, the open memo windows (it is the memo
// store's list of open memos), the settings, the sound player and the program-wide timers, and
// carries out the commands of the tray menu, the memo windows and other programs (run-again,
// the external API, the broadcast file, quit).
#pragma once

#include "directory/abookui/editorcontext.h"
#include "memo/memostore.h"
#include "memo/openmemo.h"
#include "shell/app/commands.h"
#include "shell/app/soundevents.h"
#include "shell/background/backgroundset.h"
#include "shell/memowindow/memowindow.h"
#include "shell/settings/settings.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dm::reg {
class Store;
}
namespace dm::abookui {
class PersonDialog;
}

namespace dm::app {

class MemoListWindow;
class TrayIcon;

// What start-up determined before the main frame is created.
struct FrameContext {
    std::filesystem::path appHome;  // the program folder
    std::filesystem::path dataRoot; // appHome / "DeskTop"
    int port = 9710;
    std::string ownAddress;
    bool networkAvailable = true;
    int colourDepth = 32;
    settings::Environment environment; // what the settings' bounds were checked against
    std::filesystem::path programPath; // the running executable, for the restart helper
    std::vector<std::string> programArgs;
};

class MainFrame : public QWidget, public memo::MemoList, public memowindow::MemoHost {
    Q_OBJECT
public:
    static constexpr int kTickMs = 10000;

    MainFrame(FrameContext context, reg::Store& registry, settings::Settings values,
              std::unique_ptr<SoundBackend> sound);
    ~MainFrame() override;

    // The main frame's creation steps: tray icon, sound events, memos, identity check, tick.
    void create();

    const FrameContext& context() const { return m_context; }
    const settings::Settings& settings() const { return m_settings; }
    TrayIcon& trayIcon() { return *m_tray; }
    memo::MemoStore& memoStore() { return m_memoStore; }
    const std::vector<memowindow::MemoWindow*>& memoWindows() const { return m_memos; }
    const background::BackgroundSet& backgrounds() const { return m_backgrounds; }
    // Loads the background pictures again; every open memo chooses its picture anew.
    void loadBackgrounds();
    bool networking() const { return m_networking; }
    std::filesystem::path shownFolder() const;
    int ticksRun() const { return m_ticksRun; }
    bool shutDown() const { return m_shutDown; }

    void execute(Command command);
    // Opens the memo manager (for now the plain list of open memos).
    void openMemoManager();
    MemoListWindow* memoManager() const { return m_manager; }
    memowindow::MemoWindow* newTextMemo(bool atMouse);
    void runAgain();            // a second start for this data folder
    void externalApi(int code); // 1001 new memo in cascade, 1002 at the mouse, else nothing
    void broadcastFile();       // send the memo the broadcast file describes
    void tick();                // the 10-second tick
    void identityCheck();
    // "주소록 수정(&R)...": the editor of the current address-book folder (nothing while the
    // directory server is the current book).
    void openAddressBook();
    // The own-entry check of the current book: silent at start-up, with message 5022 after a
    // settings change. Its dialog opens without waiting; returned when one opened.
    abookui::PersonDialog* checkOwnEntry(bool silent);
    // "소리 변경": the event-sound chooser (over `parent`, the settings dialog); its result.
    int openSoundChooser(QWidget* parent = nullptr);
    // Tests answer the address-book editor and the sound chooser in place of a user.
    void setDialogRunner(std::function<int(QDialog&)> run) { m_dialogRunner = std::move(run); }
    // Why the program ends: how the exit save reports what it could not write.
    enum class ExitCause {
        User,    // "종료(X)": one message box lists the failures before the end
        Request, // `deskmemo --quit`: the failures go back to the command that asked
        Signal,  // SIGTERM, SIGINT, SIGHUP: no message box (nobody may be there to answer it)
        Session, // the desktop session ends: no message box
    };
    // Ends the program as "종료(X)" does: the shut-down order, then finished(). Always ends: the
    // exit save never waits on a message box; failures also go to stderr.
    void exitProgram(ExitCause cause = ExitCause::User);
    // What the shut-down could not save, one line each (a memo that could not be saved keeps its
    // last good file). Empty until the shut-down, and when everything was saved.
    const std::vector<std::string>& exitFailures() const { return m_exitFailures; }
    // Writes out the restart helper, starts it and ends the program; false when it could not
    // be started (the program then keeps running).
    bool restartProgram();
    // The shut-down order without ending the event loop (safe to call twice). Shows nothing:
    // what could not be saved is gathered in exitFailures().
    void shutdown();

    // memo::MemoList
    size_t count() const override { return m_memos.size(); }
    memo::OpenMemo& memoAt(size_t index) override;
    memo::OpenMemo& createMemo(memo::BodyKind kind) override;
    void showLoadedMemo(memo::OpenMemo& memo, bool reloading) override;
    void closeMemo(memo::OpenMemo& memo) override;

    // memowindow::MemoHost
    settings::Settings& memoSettings() override { return m_settings; }
    int colourDepth() const override { return m_context.colourDepth; }
    std::string ownAddress() const override { return m_context.ownAddress; }
    bool layeredWindows() const override;
    bool saveMemo(memowindow::MemoWindow& window) override { return m_memoStore.saveMemo(window); }
    bool loadDeferredBody(memowindow::MemoWindow& window) override { return m_memoStore.loadDeferredBody(window); }
    void memoCommand(memowindow::MemoWindow& window, memowindow::MemoCommand command) override;
    void alarmSound(bool play) override;
    void openSoundSettings() override;

public slots:
    // Device synchronisation changed memo files: compare and reload the shown folder.
    void reloadShownFolder();

signals:
    void finished(); // the shut-down is done and the event loop should end

private:
    void saveAllMemos();
    // Top-left corners of the memos on screen, which a new memo's cascade slot avoids.
    std::vector<QPoint> visibleMemoPositions() const;
    // Saves every open memo and the settings for the end, gathering failures instead of showing them.
    void saveForExit();
    void showAllMemos();
    void hideAllMemos();
    void setAbsent(bool absent);
    void runSyncManager(const char* argument, bool visible);
    std::string syncManagerPath() const;
    void notYetAvailable();
    void openSettings();
    void applySettings();
    void chooseBackground(memowindow::MemoWindow& window); // at random among the loaded pictures
    abookui::EditorContext addressBookContext() const;
    std::filesystem::path addressBookFolder() const;

    FrameContext m_context;
    reg::Store& m_registry;
    settings::Settings m_settings;
    memo::MemoStore m_memoStore;
    std::unique_ptr<SoundBackend> m_soundBackend;
    SoundPlayer m_sound;
    TrayIcon* m_tray = nullptr;
    std::vector<memowindow::MemoWindow*> m_memos;
    MemoListWindow* m_manager = nullptr;
    QTimer m_tick;
    bool m_networking = false;
    bool m_shutDown = false;
    std::vector<std::string> m_exitFailures;
    bool m_exitFailuresShown = false;
    int m_ticksRun = 0;
    memowindow::Cascade m_cascade;
    std::function<int(QDialog&)> m_dialogRunner;
    QPointer<abookui::PersonDialog> m_ownEntryDialog;
    background::BackgroundSet m_backgrounds;
};

} // namespace dm::app
