// SPDX-License-Identifier: MIT
#include "shell/features/memodesk.h"

#include "platform/qt/modalcounter.h"
#include "platform/registry.h"
#include "shell/features/commandrouter.h"
#include "shell/features/sounds.h"
#include "shell/features/usersettings.h"
#include "shell/memowindow/storemessages.h"

#include <QApplication>
#include <QPointer>

#include <cstdlib>

namespace dm::app {

// The order of these steps matters: the store gets the defaults for new memos before it is
// prepared, and the pictures are loaded while m_memos is still empty, so loadBackgrounds only
// loads them here.
MemoDesk::MemoDesk(const ProgramContext& context, UserSettings& settings, const reg::Store& registry,
                   CommandRouter& commands, Sounds& sounds, QObject* parent)
    : QObject(parent), m_context(context), m_settings(settings), m_registry(registry), m_commands(commands),
      m_sounds(sounds), m_store(context.appHome) {
    applyStoreSettings();
    // Before anything can open a memo: the first-start notice lets requests for new memos in.
    loadBackgrounds();
    m_store.prepare();
    // The folder named in the settings is only a request; the store's resulting choice is written
    // back into the settings on the next line.
    m_store.chooseShownFolder(m_settings.values().dataFolderCur);
    m_settings.setShownFolder(m_store.shownFolder());

    m_commands.handle(Command::NewTextMemo, [this] { newTextMemo(false); });
    m_commands.handle(Command::NewInkMemo, [this] { newMemo(memo::BodyKind::Ink, false); });
    m_commands.handle(Command::NewMemoAtMouse, [this] { newTextMemo(true); });
    m_commands.handle(Command::ShowAllMemos, [this] { showAllMemos(); });
    m_commands.handle(Command::HideAllMemos, [this] { hideAllMemos(); });
    m_commands.handle(Command::PrinterSetup, [this] {
        // The printer dialog opens only when qt::refuseFurtherDialog() returns false; otherwise
        // the command does nothing.
        if (!qt::refuseFurtherDialog()) m_printers.setUp(nullptr);
    });
    // A memo window's own NewMemo command ignores the window it came from and makes a text memo in
    // the next cascade slot, not at the mouse.
    m_commands.handle(memowindow::MemoCommand::NewMemo, [this](memowindow::MemoWindow&) { newTextMemo(false); });
}

MemoDesk::~MemoDesk() {
    // The desk owns every window in m_memos; stop() empties the list after deleting, so windows it
    // already closed are not deleted again here.
    for (memowindow::MemoWindow* w : m_memos) delete w;
}

// The store keeps the shown folder as a name; folderPath turns it into a path on disk.
std::filesystem::path MemoDesk::shownFolder() const { return m_store.folderPath(m_store.shownFolder()); }

void MemoDesk::applyStoreSettings() {
    const settings::Settings& s = m_settings.values();
    memo::MemoSettings memoSettings;
    memoSettings.defaultColour = s.defMemoColorIndex;
    memoSettings.defaultOpacity = s.transparency;
    memoSettings.transparentNewMemos = s.makeTransparent;
    // Unlike the other defaults, whether new memos are marked for sync is read from the registry,
    // not from the settings values.
    memoSettings.syncNewMemos = settings::markNewMemosForSync(m_registry);
    m_store.setSettings(memoSettings);
}

void MemoDesk::chooseBackground(memowindow::MemoWindow& window) {
    // The background set chooses an index from the random numbers it is given; the window receives
    // both the picture and that index.
    const int picture = m_backgrounds.choose([] { return unsigned(std::rand()); });
    window.setBackground(m_backgrounds.picture(picture), picture);
}

void MemoDesk::loadBackgrounds() {
    m_backgrounds.load(m_context.appHome / settings::kAdvImgFolder);
    // Each open memo picks its picture again from the newly loaded list.
    for (memowindow::MemoWindow* w : m_memos) chooseBackground(*w);
}

void MemoDesk::start() { m_store.loadShownFolder(*this); }

void MemoDesk::tick() {
    // The loop runs over a copy because a window's tick may change m_memos, for example through
    // closeMemo.
    for (memowindow::MemoWindow* w : std::vector<memowindow::MemoWindow*>(m_memos)) w->tick();
    // Each window that saves successfully leaves m_unsaved; windows whose save fails again stay
    // for the next tick. Windows still arriving or sending are skipped and kept. No message is
    // shown, because the store is called directly rather than through reportStoreStatus.
    std::erase_if(m_unsaved, [this](memowindow::MemoWindow* w) {
        if (w->isIncomplete() || w->isSending()) return false; // as the window's own saves wait
        return m_store.saveMemo(*w).ok();
    });
}

void MemoDesk::settingsChanged(const settings::Settings& before) {
    applyStoreSettings();
    loadBackgrounds(); // the page may have changed the list
    // The lock password is scrambled with the ID: a new ID releases memos in secure state.
    const bool idChanged = m_settings.values().id != before.id;
    for (memowindow::MemoWindow* w : m_memos) {
        if (idChanged) w->idChanged();
        w->update(); // the title strips follow ShowTitle, the frames HideBorder
    }
}

void MemoDesk::stop(std::vector<std::string>& failures) {
    // stop() runs only once; m_stopped also blocks arriving memos, folder reloads and the delayed
    // show of an animated new memo.
    if (m_stopped) return;
    m_stopped = true;
    for (memowindow::MemoWindow* w : std::vector<memowindow::MemoWindow*>(m_memos)) {
        if (w->isIncomplete()) continue; // still arriving: never saved
        const memo::Status saved = m_store.saveMemo(*w);
        if (saved) continue;
        // The failure line names the memo by the first line of its summary, trimmed and cut to 30
        // characters. For example, "  Shopping list\nmilk" becomes "Shopping list", giving
        // "\"Shopping list\" (file name)". An empty summary gives the empty-memo placeholder, and
        // a memo with no path gives the new-memo placeholder.
        const QString first = w->summary().section(QLatin1Char('\n'), 0, 0).trimmed().left(30);
        const std::string what =
            (first.isEmpty() ? std::string("(빈 메모)") : "\"" + first.toStdString() + "\"") + " (" +
            (w->path().empty() ? std::string("새 메모") : w->path().filename().string()) + ")";
        failures.push_back(exitFailureLine(what, memowindow::storeMessage(saved)));
    }
    // The shown folder is recorded before the windows are deleted, so the settings saved later
    // hold it.
    m_settings.setShownFolder(m_store.shownFolder());
    for (memowindow::MemoWindow* w : m_memos) delete w; // closes the window; the memo file stays
    // Clearing both lists keeps the destructor from deleting these windows again and leaves no
    // dangling pointers in m_unsaved.
    m_memos.clear();
    m_unsaved.clear();
}

// at() throws std::out_of_range for an index past count().
memo::OpenMemo& MemoDesk::memoAt(size_t index) { return *m_memos.at(index); }

// The store calls this for every memo it opens or makes; the window is hosted by the desk and its
// two signals are forwarded with the window attached, so the format bar learns which memo they
// came from.
memo::OpenMemo& MemoDesk::createMemo(memo::BodyKind kind) {
    auto* window = new memowindow::MemoWindow(kind, *this);
    m_memos.push_back(window);
    connect(window, &memowindow::MemoWindow::activated, this, [this, window] { emit memoActivated(window); });
    connect(window, &memowindow::MemoWindow::caretFormatChanged, this,
            [this, window] { emit memoCaretFormatChanged(window); });
    chooseBackground(*window);
    return *window;
}

// The reloading flag is not used. The window reads its memo first, then gets a place if it has
// none, and is shown unless its stored state is hidden.
void MemoDesk::showLoadedMemo(memo::OpenMemo& memo, bool) {
    auto& window = static_cast<memowindow::MemoWindow&>(memo);
    window.memoRead();
    placeInCascade(window);
    if (!memo.memo().state.hidden) window.show();
}

void MemoDesk::placeInCascade(memowindow::MemoWindow& window) {
    const memo::MemoHeader& h = window.memo().header;
    const settings::Settings& s = m_settings.values();
    // Only a memo whose stored width or height is zero gets a cascade slot; a memo with stored
    // geometry keeps it.
    if (h.width == 0 || h.height == 0)
        window.placeAt(memowindow::newMemoRect(m_cascade, false, s.initMemoWidth, s.initMemoHeight,
                                               visibleMemoPositions()));
}

memowindow::MemoWindow* MemoDesk::createArrivingMemo(memo::BodyKind kind) {
    // After stop() no new window is made and the store is not asked.
    if (m_stopped) return nullptr;
    return static_cast<memowindow::MemoWindow*>(m_store.createMemo(*this, kind));
}

// The window is removed from both lists before it is deleted, so no later tick or save reaches a
// deleted window; memoClosed is emitted only after the window is gone.
void MemoDesk::closeMemo(memo::OpenMemo& memo) {
    auto* window = static_cast<memowindow::MemoWindow*>(&memo);
    std::erase(m_memos, window);
    std::erase(m_unsaved, window);
    delete window;
    emit memoClosed();
}

void MemoDesk::storeProblem(const memo::Status& status) { memowindow::reportStoreStatus(status); }

settings::MemoWindowView& MemoDesk::windowSettings() { return m_settings.memoWindows(); }

bool MemoDesk::layeredWindows() const { return memowindow::windowOpacityAvailable(); }

// saveMemo shows the store's message for a failure; saveMemoQuietly below shares the same tracking
// but shows none.
bool MemoDesk::saveMemo(memowindow::MemoWindow& window) { return memowindow::reportStoreStatus(saveTracked(window)); }

bool MemoDesk::saveMemoQuietly(memowindow::MemoWindow& window) { return saveTracked(window).ok(); }

memo::Status MemoDesk::saveTracked(memowindow::MemoWindow& window) {
    // A memo still arriving has no file yet and gets none until it is whole.
    if (window.isIncomplete()) return {};
    const memo::Status saved = m_store.saveMemo(window);
    // Removing first and then adding back on failure keeps at most one entry per window in
    // m_unsaved.
    std::erase(m_unsaved, &window);
    if (!saved) m_unsaved.push_back(&window);
    return saved;
}

bool MemoDesk::loadDeferredBody(memowindow::MemoWindow& window) {
    return memowindow::reportStoreStatus(m_store.loadDeferredBody(window));
}

memowindow::MemoWindow* MemoDesk::newMemo(memo::BodyKind kind, bool atMouse) {
    // The store returns null when it cannot take another memo; this path reports that as
    // TooManyMemos, unlike createArrivingMemo.
    memo::OpenMemo* made = m_store.createMemo(*this, kind);
    if (!made) {
        memowindow::reportStoreStatus(memo::Failure::TooManyMemos);
        return nullptr;
    }
    auto* window = static_cast<memowindow::MemoWindow*>(made);
    window->memoRead();
    const settings::Settings& s = m_settings.values();
    const memowindow::Rect r =
        memowindow::newMemoRect(m_cascade, atMouse, s.initMemoWidth, s.initMemoHeight, visibleMemoPositions());
    // With animation the memo shows once the growing rectangle has reached its place.
    QPointer<memowindow::MemoWindow> placed(window);
    memowindow::placeMemo(*window, r, s.animation, [this, placed] {
        if (!placed || m_stopped) return;
        placed->showMemo();
        placed->activateWindow();
    });
    // The sound plays at once, not when the animation finishes.
    m_sounds.play(SoundEvent::NewMemo);
    return window;
}

std::vector<QPoint> MemoDesk::visibleMemoPositions() const {
    std::vector<QPoint> taken;
    for (const memowindow::MemoWindow* w : m_memos) {
        // Hidden memos do not block cascade slots.
        if (!w->isVisible()) continue;
        const memo::MemoHeader& h = w->memo().header;
        // An iconified memo comes back to its stored place.
        taken.push_back(w->isIconified() ? QPoint(h.left, h.top) : w->pos());
    }
    return taken;
}

void MemoDesk::showAllMemos() {
    for (memowindow::MemoWindow* w : m_memos) w->showMemo();
}

void MemoDesk::hideAllMemos() {
    // While any modal dialog is counted, the command does nothing, so the memos stay visible
    // behind the dialog.
    if (qt::ModalCounter::count() > 0) return;
    for (memowindow::MemoWindow* w : m_memos) w->hideMemo();
}

void MemoDesk::saveAllMemos() {
    // saveMemo goes through saveTracked and shows a message for each failure; the loop runs over a
    // copy of the list.
    for (memowindow::MemoWindow* w : std::vector<memowindow::MemoWindow*>(m_memos)) saveMemo(*w);
}

void MemoDesk::memoCommand(memowindow::MemoWindow& window, memowindow::MemoCommand command) {
    // The router runs the handler registered for the command; the NewMemo handler is registered in
    // the constructor.
    m_commands.execute(window, command);
}

void MemoDesk::alarmSound(bool play) {
    // Only the alarm is started here; stopping silences whatever sound is playing.
    if (play) m_sounds.play(SoundEvent::Alarm);
    else m_sounds.stop();
}

void MemoDesk::openSoundSettings() {
    // "소리 변경..." of a dialog (the alarm setting): the sound chooser over that dialog.
    m_sounds.openChooser(QApplication::activeModalWidget());
}

void MemoDesk::reloadShownFolder() {
    // After stop() a sync notice no longer reloads memos.
    if (!m_stopped) m_store.reloadShownFolder(*this);
}

void MemoDesk::syncNotice(uint status) {
    // Every other status, including 3, is ignored.
    if (status == 2) reloadShownFolder();
}

} // namespace dm::app
