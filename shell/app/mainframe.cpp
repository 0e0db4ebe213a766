// SPDX-License-Identifier: MIT
#include "shell/app/mainframe.h"

#include "directory/abookui/bookeditordialog.h"
#include "directory/abookui/persondialog.h"
#include "platform/prompter.h"
#include "platform/qt/modalcounter.h"
#include "platform/registry.h"
#include "prodinfo/productinfo.h"
#include "shell/app/memolistwindow.h"
#include "shell/app/filterinstall.h"
#include "shell/app/restart.h"
#include "shell/app/soundchooser.h"
#include "shell/app/trayicon.h"
#include "shell/app/updatecheck.h"
#include "shell/memowindow/placement.h"
#include "shell/settings/addressbooksettings.h"
#include "shell/settingsui/settingsdialog.h"
#include "support/cfxedit.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSysInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace dm::app {
namespace {
constexpr const char* kSyncManagerKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\WCESMGR.EXE";
}

MainFrame::MainFrame(FrameContext context, reg::Store& registry, settings::Settings values,
                     std::unique_ptr<SoundBackend> sound)
    : m_context(std::move(context)), m_registry(registry), m_settings(std::move(values)),
      m_memoStore(m_context.appHome), m_soundBackend(std::move(sound)), m_sound(registry, *m_soundBackend) {
    setWindowTitle(QStringLiteral("deskmemo"));
    setAttribute(Qt::WA_QuitOnClose, false);
    m_tray = new TrayIcon(this);
    connect(m_tray, &TrayIcon::commandRequested, this, &MainFrame::execute);
    m_tray->setMenuStateProvider([this] {
        TrayMenuState s;
        s.absent = m_settings.sleep;
        s.serverUse = m_settings.serverUse;
        s.loggedOn = false; // the directory server client reports its logon here once it exists
        s.syncInstalled = !syncManagerPath().empty();
        return s;
    });
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, &MainFrame::tick);
}

MainFrame::~MainFrame() {
    shutdown();
}

std::filesystem::path MainFrame::shownFolder() const { return m_memoStore.folderPath(m_memoStore.shownFolder()); }

void MainFrame::create() {
    std::error_code ec;
    std::filesystem::remove(m_context.appHome / kRestartHelperName, ec); // left by a restart
    installCarriedFilters(m_context.appHome / settings::kFilterFolder);
    // Before anything can open a memo: the first-start notice lets requests for new memos in.
    loadBackgrounds();

    CfxSuperClassEdit(nullptr, this); // the program-wide edit behaviour of the support library
    applySettings();
    m_memoStore.prepare();
    m_memoStore.chooseShownFolder(m_settings.dataFolderCur);
    m_settings.dataFolderCur = m_memoStore.shownFolder();

    m_tray->setPort(m_context.port);
    // A missing tray host is no reason to stop: the icon appears when a host starts.
    m_tray->add();

    registerSoundEvents(m_registry);
    if (m_shutDown) return; // ended while the first-start notice was open
    m_memoStore.loadShownFolder(*this);
    QTimer::singleShot(0, this, &MainFrame::identityCheck);
    m_tick.start();

    // The update check, once the icon is up and the memos are shown.
    auto* update = new UpdateCheck(m_registry, this);
    connect(update, &UpdateCheck::updaterStarted, this, [this] { exitProgram(ExitCause::User); });
    update->startSoon();
}

memo::OpenMemo& MainFrame::memoAt(size_t index) { return *m_memos.at(index); }

memo::OpenMemo& MainFrame::createMemo(memo::BodyKind kind) {
    auto* window = new memowindow::MemoWindow(kind, *this);
    m_memos.push_back(window);
    chooseBackground(*window);
    return *window;
}

void MainFrame::chooseBackground(memowindow::MemoWindow& window) {
    const int picture = m_backgrounds.choose([] { return unsigned(std::rand()); });
    window.setBackground(m_backgrounds.picture(picture), picture);
}

void MainFrame::loadBackgrounds() {
    m_backgrounds.load(m_context.appHome / settings::kAdvImgFolder);
    for (memowindow::MemoWindow* w : m_memos) chooseBackground(*w);
}

void MainFrame::showLoadedMemo(memo::OpenMemo& memo, bool) {
    auto& window = static_cast<memowindow::MemoWindow&>(memo);
    window.memoRead();
    const memo::MemoHeader& h = memo.memo().header;
    if (h.width == 0 || h.height == 0)
        window.placeAt(memowindow::newMemoRect(m_cascade, false, m_settings.initMemoWidth, m_settings.initMemoHeight,
                                               visibleMemoPositions()));
    if (!memo.memo().state.hidden) window.show();
}

void MainFrame::closeMemo(memo::OpenMemo& memo) {
    auto* window = static_cast<memowindow::MemoWindow*>(&memo);
    std::erase(m_memos, window);
    delete window;
    if (m_manager) m_manager->refresh(m_memos);
}

memowindow::MemoWindow* MainFrame::newTextMemo(bool atMouse) {
    memo::OpenMemo* made = m_memoStore.createMemo(*this, memo::BodyKind::Text);
    if (!made) return nullptr; // the limit of open memos; the store has said so
    auto* window = static_cast<memowindow::MemoWindow*>(made);
    window->memoRead();
    const memowindow::Rect r = memowindow::newMemoRect(m_cascade, atMouse, m_settings.initMemoWidth,
                                                       m_settings.initMemoHeight, visibleMemoPositions());
    memowindow::placeMemo(*window, r, m_settings.animation);
    window->showMemo();
    window->activateWindow();
    m_sound.play(SoundEvent::NewMemo);
    return window;
}

std::vector<QPoint> MainFrame::visibleMemoPositions() const {
    std::vector<QPoint> taken;
    for (const memowindow::MemoWindow* w : m_memos) {
        if (!w->isVisible()) continue;
        const memo::MemoHeader& h = w->memo().header;
        // An iconified memo comes back to its stored place.
        taken.push_back(w->isIconified() ? QPoint(h.left, h.top) : w->pos());
    }
    return taken;
}

void MainFrame::identityCheck() {
    const bool known = !m_settings.owner.empty() && !m_settings.id.empty();
    if (known) {
        // Peer messaging and the directory logon start here once those modules exist.
        m_networking = m_context.networkAvailable && m_settings.useNetwork;
        checkOwnEntry(true);
    } else {
        QString host = QSysInfo::machineHostName();
        const std::string name = host.isEmpty() ? std::string("(미지정)") : host.toStdString();
        m_settings.owner = name;
        m_settings.id = name;
        m_networking = false;
        if (m_memos.empty()) QTimer::singleShot(0, this, [this] { execute(Command::NewTextMemo); });
    }
}

std::filesystem::path MainFrame::addressBookFolder() const {
    return abook::currentBookFolder(settings::bookFolders(m_settings, m_context.dataRoot));
}

abookui::EditorContext MainFrame::addressBookContext() const {
    abookui::EditorContext context;
    // The address this desktop goes by: the numeric one, or the name when so configured.
    const bool byName = !m_settings.addrIsNumber && !m_settings.myAddress.empty();
    context.own = settings::ownIdentity(m_settings, byName ? m_settings.myAddress : m_context.ownAddress);
    if (m_dialogRunner) context.execDialog = m_dialogRunner;
    return context;
}

void MainFrame::openAddressBook() {
    if (abook::serverIsCurrent(settings::bookFolders(m_settings, m_context.dataRoot))) return;
    abookui::openBookEditor(addressBookFolder(), addressBookContext());
}

abookui::PersonDialog* MainFrame::checkOwnEntry(bool silent) {
    if (m_ownEntryDialog || abook::serverIsCurrent(settings::bookFolders(m_settings, m_context.dataRoot))) return nullptr;
    m_ownEntryDialog = abookui::startOwnEntryCheck(addressBookFolder(), addressBookContext(), silent);
    return m_ownEntryDialog;
}

void MainFrame::tick() {
    if (qt::ModalCounter::count() > 0) return;
    ++m_ticksRun;
    for (memowindow::MemoWindow* w : std::vector<memowindow::MemoWindow*>(m_memos)) w->tick();
    // The recycle bin's size check joins here with the recycle bin module.
}

void MainFrame::saveAllMemos() {
    for (memowindow::MemoWindow* w : std::vector<memowindow::MemoWindow*>(m_memos)) m_memoStore.saveMemo(*w);
}

void MainFrame::showAllMemos() {
    for (memowindow::MemoWindow* w : m_memos) w->showMemo();
}

void MainFrame::hideAllMemos() {
    if (qt::ModalCounter::count() > 0) return;
    for (memowindow::MemoWindow* w : m_memos) w->hideMemo();
}

void MainFrame::setAbsent(bool absent) {
    m_settings.sleep = absent;
    m_tray->setAbsent(absent);
}

std::string MainFrame::syncManagerPath() const {
    std::string path;
    if (m_registry.getString(reg::Hive::LocalMachine, kSyncManagerKey, "", path) != reg::Result::Ok) return {};
    return path;
}

void MainFrame::runSyncManager(const char* argument, bool visible) {
    const std::string path = syncManagerPath();
    if (path.empty()) return;
    if (visible) saveAllMemos();
    QProcess::startDetached(QString::fromStdString(path), {QString::fromLatin1(argument)});
}

void MainFrame::applySettings() {
    memo::MemoSettings memoSettings;
    memoSettings.defaultColour = m_settings.defMemoColorIndex;
    memoSettings.defaultOpacity = m_settings.transparency;
    memoSettings.transparentNewMemos = m_settings.makeTransparent;
    memoSettings.syncNewMemos = !syncManagerPath().empty() && settings::syncNewMemos(m_registry);
    m_memoStore.setSettings(memoSettings);
    m_tray->setAbsent(m_settings.sleep);
    m_sound.setEnabled(m_settings.sound);
}

void MainFrame::openSettings() {
    settingsui::SettingsContext context;
    context.store = &m_registry;
    context.environment = m_context.environment;
    context.computerName = QSysInfo::machineHostName().toStdString();
    context.ipAddress = m_context.ownAddress;
    context.appHome = m_context.appHome;
    context.executable = m_context.programPath.string();
    context.autostartArguments = {"--home", m_context.appHome.string()};
    settingsui::SettingsDialog dialog(m_settings, context);
    connect(&dialog, &settingsui::SettingsDialog::soundSettingsRequested, this, [this, &dialog] { openSoundChooser(&dialog); });
    int result = QDialog::Rejected;
    {
        qt::ModalScope modal;
        result = dialog.exec();
    }
    if (result != QDialog::Accepted || m_shutDown) return;
    const std::string oldId = m_settings.id;
    m_settings = dialog.settings(); // the dialog has saved them
    applySettings();
    loadBackgrounds(); // the page may have changed the list
    // The lock password is scrambled with the ID: a new ID releases memos in secure state.
    for (memowindow::MemoWindow* w : m_memos) {
        if (m_settings.id != oldId) w->idChanged();
        w->update(); // the title strips follow ShowTitle
    }
    if (dialog.restartRequested() && restartProgram()) return;
    checkOwnEntry(false); // the address-book settings may have changed

}

int MainFrame::openSoundChooser(QWidget* parent) {
    SoundChooser chooser(m_registry, *m_soundBackend, parent);
    qt::ModalScope modal;
    return m_dialogRunner ? m_dialogRunner(chooser) : chooser.exec();
}

void MainFrame::openMemoManager() {
    if (!m_manager) m_manager = new MemoListWindow;
    m_manager->refresh(m_memos);
    m_manager->show();
    m_manager->raise();
    m_manager->activateWindow();
}

void MainFrame::notYetAvailable() { showMessage("아직 사용할 수 없는 기능입니다."); }

void MainFrame::execute(Command command) {
    if (m_shutDown) return;
    switch (command) {
    case Command::NewTextMemo: newTextMemo(false); break;
    case Command::NewMemoAtMouse: newTextMemo(true); break;
    case Command::ShowAllMemos: showAllMemos(); break;
    case Command::HideAllMemos: hideAllMemos(); break;
    case Command::ToggleAbsent: setAbsent(!m_settings.sleep); break;
    case Command::SyncStart: runSyncManager("/syncnow", true); break;
    case Command::SyncStop: runSyncManager("/quit", false); break;
    case Command::About: showMessage(prodinfo::aboutText()); break;
    case Command::Exit: exitProgram(); break;
    case Command::MemoManager: openMemoManager(); break;
    case Command::AddressBook: openAddressBook(); break;
    case Command::NewInkMemo:
    case Command::DiscardAllMemos:
    case Command::OpenChat:
    case Command::UserStatus:
    case Command::ServerLogon:
    case Command::ServerRefresh:
    case Command::PrinterSetup:
    case Command::FormatBar:
    case Command::Help:
        notYetAvailable();
        break;
    case Command::Settings: openSettings(); break;
    }
}

bool MainFrame::layeredWindows() const { return memowindow::windowOpacityAvailable(); }

namespace {
// Sending and forwarding a memo and starting a circular open their recipient dialog; they do not
// start while another dialog is open.
bool opensRecipientDialog(memowindow::MemoCommand command) {
    using memowindow::MemoCommand;
    return command == MemoCommand::Send || command == MemoCommand::Forward || command == MemoCommand::StartCircular;
}
} // namespace

void MainFrame::memoCommand(memowindow::MemoWindow&, memowindow::MemoCommand command) {
    if (m_shutDown) return;
    if (command == memowindow::MemoCommand::NewMemo) newTextMemo(false);
    else if (command == memowindow::MemoCommand::MemoManager) openMemoManager();
    else if (opensRecipientDialog(command) && qt::refuseFurtherDialog()) return;
    else notYetAvailable(); // sending, circulars, chat, the memo manager and discarding join here
}

void MainFrame::alarmSound(bool play) {
    if (play) m_sound.play(SoundEvent::Alarm);
    else m_sound.stop();
}

void MainFrame::openSoundSettings() {
    // "소리 변경..." of a dialog (the alarm setting): the sound chooser over that dialog.
    openSoundChooser(QApplication::activeModalWidget());
}

void MainFrame::runAgain() { m_tray->readd(); }

void MainFrame::externalApi(int code) {
    if (code != 1001 && code != 1002) return;
    newTextMemo(code == 1002);
}

void MainFrame::broadcastFile() {
    if (!m_context.networkAvailable) return;
    // Sending the memo a broadcast file describes comes with the memo sending module.
    notYetAvailable();
}

void MainFrame::reloadShownFolder() {
    if (!m_shutDown) m_memoStore.reloadShownFolder(*this);
}

void MainFrame::exitProgram(ExitCause cause) {
    shutdown();
    if (cause == ExitCause::User && !m_exitFailures.empty() && !m_exitFailuresShown) {
        m_exitFailuresShown = true;
        std::string text = "종료하면서 저장하지 못한 것이 있습니다.\n저장하지 못한 메모는 마지막으로 저장된 내용 그대로 "
                           "남아 있습니다.\n";
        for (const std::string& line : m_exitFailures) text += "\n" + line;
        showError(text);
    }
    emit finished();
}

namespace {
// One line of the exit report: what was not saved (the first line of the memo as the memo list
// shows it, and its file) and why (the store's message, on one line).
std::string exitFailureLine(const std::string& what, const std::vector<std::string>& why) {
    std::string line = what + ": ";
    for (size_t i = 0; i < why.size(); ++i) line += (i ? " " : "") + why[i];
    std::replace(line.begin(), line.end(), '\n', ' ');
    return line;
}
} // namespace

void MainFrame::saveForExit() {
    // The store would show each failure in a message box of its own; at the end they are gathered
    // instead, so that the program ends without waiting for anyone.
    ScriptedPrompter gathered; // answers with the first button and remembers the texts
    ScopedPrompter scope(gathered);
    auto whySince = [&](size_t before) {
        const std::vector<std::string> texts = gathered.texts();
        return std::vector<std::string>(texts.begin() + std::ptrdiff_t(std::min(before, texts.size())), texts.end());
    };
    for (memowindow::MemoWindow* w : std::vector<memowindow::MemoWindow*>(m_memos)) {
        const size_t before = gathered.prompts().size();
        if (m_memoStore.saveMemo(*w)) continue;
        const QString first = w->summary().section(QLatin1Char('\n'), 0, 0).trimmed().left(30);
        std::string what = (first.isEmpty() ? std::string("(빈 메모)") : "\"" + first.toStdString() + "\"") + " (" +
                           (w->path().empty() ? std::string("새 메모") : w->path().filename().string()) + ")";
        m_exitFailures.push_back(exitFailureLine(what, whySince(before)));
    }
    m_settings.dataFolderCur = m_memoStore.shownFolder();
    const size_t before = gathered.prompts().size();
    if (!settings::save(m_registry, m_settings)) m_exitFailures.push_back(exitFailureLine("설정", whySince(before)));
    for (const std::string& line : m_exitFailures) std::fprintf(stderr, "deskmemo: not saved at exit: %s\n", line.c_str());
}

bool MainFrame::restartProgram() {
    if (!startRestartHelper(m_context.appHome, m_context.dataRoot / "lockfile", m_context.programPath,
                            m_context.programArgs))
        return false;
    exitProgram();
    return true;
}

void MainFrame::shutdown() {
    if (m_shutDown) return;
    m_shutDown = true;
    m_tick.stop();
    m_tray->stopTimers();
    delete m_manager;
    m_manager = nullptr;
    delete m_ownEntryDialog; // an unanswered own-entry dialog cancels its edit
    saveForExit();
    for (memowindow::MemoWindow* w : m_memos) delete w; // closes the window; the memo file stays
    m_memos.clear();
    m_tray->remove();
    m_sound.stop();
    CfxSuperClassEditEnd();
}

} // namespace dm::app
