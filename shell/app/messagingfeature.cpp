// SPDX-License-Identifier: MIT
#include "shell/app/messagingfeature.h"

#include "directory/picker/recipientdialog.h"

#include "shell/app/addressbookfeature.h"
#include "shell/app/identitycheck.h"
#include "shell/app/peerservice.h"
#include "shell/app/trayicon.h"
#include "shell/features/commandrouter.h"
#include "shell/features/dialogrunner.h"
#include "shell/features/memodesk.h"
#include "shell/features/programcontrol.h"
#include "shell/features/sounds.h"
#include "shell/features/usersettings.h"
#include "shell/manager/memomanager.h"

#include <QDialog>

namespace dm::app {
namespace {
// The tray icon blinks for 10 seconds when a memo arrives.
constexpr int kArrivalBlinkMs = 10000;
}

MessagingFeature::MessagingFeature(const ProgramContext& context, UserSettings& settings, MemoDesk& desk,
                                   Sounds& sounds, TrayIcon& tray, AddressBookFeature& addressBook,
                                   const DialogRunner& dialogs, PeerService& peer, IdentityCheck& identity,
                                   CommandRouter& commands, manager::MemoManager& discarding, QObject* parent)
    : QObject(parent), m_context(context), m_settings(settings), m_desk(desk), m_sounds(sounds), m_tray(tray),
      m_addressBook(addressBook), m_dialogs(dialogs), m_peer(peer), m_discarding(discarding) {
    // One handler per command, each capturing its own command. Until the identity check has
    // started messaging, m_messaging is null and the commands do nothing.
    for (memowindow::MemoCommand c :
         {memowindow::MemoCommand::Send, memowindow::MemoCommand::Reply, memowindow::MemoCommand::Forward})
        commands.handle(c, [this, c](memowindow::MemoWindow& window) {
            if (m_messaging) m_messaging->memoCommand(window, c);
        });
    commands.handle(Command::BroadcastFile, [this] {
        // Ignored before messaging starts and when the network was unavailable at start-up.
        if (m_messaging && m_context.networkAvailable) m_messaging->broadcastFile();
    });
    connect(&identity, &IdentityCheck::checked, this, &MessagingFeature::startMessaging);
}

MessagingFeature::~MessagingFeature() = default;

void MessagingFeature::startMessaging(bool networking) {
    // Runs at most once: a repeated checked signal, or one after stop, returns here.
    if (m_stopped || m_messaging) return;
    messaging::NetworkContext network;
    // All three must hold: the program's network is on, the identity check allows networking and
    // the listener is up. Only then does Messaging get the listener; otherwise it gets null and no
    // memo arrives.
    network.available = m_context.networkAvailable && networking && m_peer.listening();
    network.ownAddress = QString::fromStdString(m_peer.ownAddress());
    network.port = quint16(m_peer.port());
    m_messaging = std::make_unique<messaging::Messaging>(*this, network.available ? &m_peer.listener() : nullptr,
                                                         network, m_context.appHome);
    m_messaging->start();
}

void MessagingFeature::stop(std::vector<std::string>&) {
    // Set before the reset so that createArrivingMemo refuses new memos from now on and a later
    // identity result does not start messaging again.
    m_stopped = true;
    m_messaging.reset(); // runs and arrivals end; memos still arriving are never saved
}

const settings::Settings& MessagingFeature::settings() const { return m_settings.values(); }

void MessagingFeature::setAddressSource(int use) { m_settings.setAddressSource(use); }

std::filesystem::path MessagingFeature::dataRoot() const { return m_context.dataRoot; }

memowindow::MemoWindow* MessagingFeature::createArrivingMemo(memo::BodyKind kind) {
    // Null tells messaging that no window can be made for the arriving memo.
    return m_stopped ? nullptr : m_desk.createArrivingMemo(kind);
}

void MessagingFeature::closeMemo(memowindow::MemoWindow& window) { m_desk.closeMemo(window); }

void MessagingFeature::showArrivedMemo(memowindow::MemoWindow& window) {
    // The window is placed in the cascade before it is shown, so it first appears in its place.
    m_desk.placeInCascade(window);
    window.show();
}

memowindow::MemoWindow* MessagingFeature::newTextMemo() { return m_desk.newTextMemo(false); }

bool MessagingFeature::saveMemo(memowindow::MemoWindow& window) { return m_desk.saveMemo(window); }
// Unlike saveMemo, this goes to the desk's quiet save.
bool MessagingFeature::keepMemo(memowindow::MemoWindow& window) { return m_desk.saveMemoQuietly(window); }

void MessagingFeature::discardMemo(memowindow::MemoWindow& window) {
    if (window.isIncomplete()) { // still arriving: never saved whole, nothing to keep
        std::error_code ec;
        // An empty path means nothing was written yet; a failed removal is ignored through ec.
        if (!window.path().empty()) std::filesystem::remove(window.path(), ec);
        m_sounds.play(SoundEvent::MemoDiscarded);
        m_desk.closeMemo(window);
        return;
    }
    // Sent with CloseAfterSend, or forwarded: discarded as by the user's "버리기", without its
    // question (kept in the recycle bin when the user keeps discarded memos, counted for the
    // recycle-bin notice). A locked memo stays, as does one whose copy failed (told).
    m_discarding.discard(window, manager::MemoManager::Ask::Never);
}

void MessagingFeature::memoArrived(memowindow::MemoWindow&) {
    // Each arrival plays the sound and blinks the tray icon; which window arrived does not matter.
    m_sounds.play(SoundEvent::MemoReceived);
    m_tray.blink(kArrivalBlinkMs);
}

void MessagingFeature::editAddressBook(const std::filesystem::path&) {
    // The recipient dialog has made the folder it shows the current book.
    m_addressBook.openEditor();
}

void MessagingFeature::notify(const QString& text) { m_tray.showNotice(text); }

int MessagingFeature::runDialog(QDialog& dialog) {
    // A dialog runner set for tests takes precedence over the program's DialogRunner.
    if (m_dialogRunner) return m_dialogRunner(dialog);
    return m_dialogs.exec(dialog);
}

picker::PickerContext MessagingFeature::pickerContext() {
    // Starts from the base context and adds the directory server's sources only when
    // setDirectorySources has been called.
    picker::PickerContext context = MessagingDesk::pickerContext();
    if (m_directorySources) m_directorySources(context);
    return context;
}

} // namespace dm::app
