// SPDX-License-Identifier: MIT
// The desktop's memos: the memo windows of the shown folder and the memo store behind them. The
// desk is the store's list of open memos and the memo windows' host: it makes, places, shows,
// loads, reloads, saves and closes memo windows, gives each text memo its background picture, turns the store's statuses into messages at the
// moment they happen, and hands the windows' commands to the command router. As a feature it
// loads the shown folder at start-up, ticks the windows and saves them at the end.
//
// Commands it carries out: NewTextMemo, NewInkMemo, NewMemoAtMouse, ShowAllMemos, HideAllMemos,
// and the memo windows' NewMemo.
#pragma once

#include "memo/memostore.h"
#include "memo/openmemo.h"
#include "shell/background/backgroundset.h"
#include "shell/features/feature.h"
#include "shell/features/programcontrol.h"
#include "shell/memowindow/memowindow.h"
#include "shell/memowindow/placement.h"
#include "shell/memowindow/printersetup.h"

#include <QObject>
#include <QPoint>

#include <filesystem>
#include <string>
#include <vector>

namespace dm::reg {
class Store;
}

namespace dm::app {

class CommandRouter;
class Sounds;
class UserSettings;

class MemoDesk : public QObject, public Feature, public memo::MemoList, public memowindow::MemoHost {
    Q_OBJECT
public:
    // Prepares the memo store (the data root, the shown folder the settings name, the defaults
    // for new memos) so that a memo can be made before start() loads the folder. Nothing is
    // owned but the windows; everything passed must outlive the desk.
    MemoDesk(const ProgramContext& context, UserSettings& settings, const reg::Store& registry,
             CommandRouter& commands, Sounds& sounds, QObject* parent = nullptr);
    ~MemoDesk() override; // closes windows still open (their files stay)

    memo::MemoStore& memoStore() { return m_store; }
    const std::vector<memowindow::MemoWindow*>& memoWindows() const { return m_memos; }
    std::filesystem::path shownFolder() const;

    // A new memo as the new-memo command makes it: in the next cascade slot (or at the mouse),
    // with the new-memo sound, shown and active (when animation is on, once the rectangle
    // growing from the pointer has reached it, without holding up the event loop).
    // nullptr (after the message) when 512 memos are open.
    memowindow::MemoWindow* newMemo(memo::BodyKind kind, bool atMouse);
    memowindow::MemoWindow* newTextMemo(bool atMouse) { return newMemo(memo::BodyKind::Text, atMouse); }
    // A memo window for a memo that arrives from the network: not placed, not shown, no file;
    // null without a message when 512 memos are open.
    memowindow::MemoWindow* createArrivingMemo(memo::BodyKind kind);
    // Gives a memo without geometry its place in the cascade.
    void placeInCascade(memowindow::MemoWindow& window);
    void showAllMemos();
    void hideAllMemos(); // not while a dialog waits for an answer
    // Saves every open memo (a failure shows its message).
    void saveAllMemos();
    const background::BackgroundSet& backgrounds() const { return m_backgrounds; }
    // Loads the background pictures again; every open memo chooses its picture anew.
    void loadBackgrounds();

    // Feature
    void start() override;
    void tick() override;
    void settingsChanged(const settings::Settings& before) override;
    void stop(std::vector<std::string>& failures) override;

    // memo::MemoList
    size_t count() const override { return m_memos.size(); }
    memo::OpenMemo& memoAt(size_t index) override;
    memo::OpenMemo& createMemo(memo::BodyKind kind) override;
    void showLoadedMemo(memo::OpenMemo& memo, bool reloading) override;
    void closeMemo(memo::OpenMemo& memo) override;
    void storeProblem(const memo::Status& status) override;

    // memowindow::MemoHost
    settings::MemoWindowView& windowSettings() override;
    int colourDepth() const override { return m_context.colourDepth; }
    std::string ownAddress() const override { return m_context.ownAddress; }
    bool layeredWindows() const override;
    bool saveMemo(memowindow::MemoWindow& window) override;
    // saveMemo without the message on a failure (the ticks write the memo again).
    bool saveMemoQuietly(memowindow::MemoWindow& window);
    bool loadDeferredBody(memowindow::MemoWindow& window) override;
    void memoCommand(memowindow::MemoWindow& window, memowindow::MemoCommand command) override;
    void alarmSound(bool play) override;
    void openSoundSettings() override;
    memowindow::PrinterChoice* printerChoice() override { return &m_printers; }

public slots:
    // Device synchronisation changed memo files: compare and reload the shown folder.
    void reloadShownFolder();
    // A notice of the desktop sync store (2: the synchronisation ended, 3: its change check
    // begins): the shown folder is reloaded when it ended, not while files may still change.
    void syncNotice(uint status);

signals:
    // A memo window was closed and is gone.
    void memoClosed();
    // The format sync between the memo windows and the format bar: a memo window became the
    // active window, or the format at its caret changed.
    void memoActivated(dm::memowindow::MemoWindow* window);
    void memoCaretFormatChanged(dm::memowindow::MemoWindow* window);

private:
    void applyStoreSettings();
    // The store's save, with the memo kept in m_unsaved while it fails.
    memo::Status saveTracked(memowindow::MemoWindow& window);
    void chooseBackground(memowindow::MemoWindow& window); // at random among the loaded pictures
    // Top-left corners of the memos on screen, which a new memo's cascade slot avoids.
    std::vector<QPoint> visibleMemoPositions() const;

    const ProgramContext& m_context;
    UserSettings& m_settings;
    const reg::Store& m_registry;
    CommandRouter& m_commands;
    Sounds& m_sounds;
    memo::MemoStore m_store;
    std::vector<memowindow::MemoWindow*> m_memos;
    // Memos whose last save failed (and was shown): every tick writes them again without a
    // message, so that they reach the disk once there is room, not only with their next change.
    std::vector<memowindow::MemoWindow*> m_unsaved;
    memowindow::Cascade m_cascade;
    background::BackgroundSet m_backgrounds;
    memowindow::PrinterChoice m_printers; // "프린터 설정(&P)...", for the session
    bool m_stopped = false;
};

} // namespace dm::app
