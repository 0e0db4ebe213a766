// SPDX-License-Identifier: MIT
#include "shell/app/messagingservice.h"

#include "memo/memostore.h"
#include "platform/qt/modalcounter.h"
#include "shell/app/mainframe.h"
#include "shell/app/memowindow.h"
#include "shell/app/peerservice.h"
#include "shell/app/trayicon.h"

#include <QDialog>

namespace dm::app {
namespace {
// The tray icon blinks for 10 seconds when a memo arrives.
constexpr int kArrivalBlinkMs = 10000;
}

MessagingService::MessagingService(MainFrame& frame, PeerService* peer, bool networkAvailable, QObject* parent)
    : QObject(parent), m_frame(frame) {
    messaging::NetworkContext network;
    // A null peer or one not listening leaves the network unavailable; the own address and port
    // are then left at their defaults, and Messaging gets no listener.
    network.available = networkAvailable && peer && peer->listening();
    if (peer) {
        network.ownAddress = QString::fromStdString(peer->ownAddress());
        network.port = quint16(peer->port());
    }
    m_messaging = std::make_unique<messaging::Messaging>(*this, network.available ? &peer->listener() : nullptr,
                                                         network, frame.context().appHome);
    // The frame sends memo-window commands and the broadcast file request here. Messaging is
    // created before the handlers are installed and started only after, so no handler meets a null
    // m_messaging.
    frame.setMessagingHandlers(
        [this](memowindow::MemoWindow& window, memowindow::MemoCommand command) {
            return m_messaging->memoCommand(window, command);
        },
        [this] { m_messaging->broadcastFile(); });
    m_messaging->start();
}

// Clearing the handlers keeps the frame from calling into this service's messaging after it is
// gone.
MessagingService::~MessagingService() { m_frame.setMessagingHandlers({}, {}); }

settings::Settings& MessagingService::settings() { return m_frame.memoSettings(); }

std::filesystem::path MessagingService::dataRoot() const { return m_frame.context().dataRoot; }

memowindow::MemoWindow* MessagingService::createArrivingMemo(memo::BodyKind kind) {
    // Once the frame has shut down, arriving memos get no window (null).
    if (m_frame.shutDown()) return nullptr;
    // The store's message for a full desktop is not shown for a memo from the network.
    return static_cast<MemoWindow*>(m_frame.memoStore().createMemo(m_frame, kind, memo::SlotMode::Silent));
}

void MessagingService::closeMemo(memowindow::MemoWindow& window) { m_frame.closeMemo(window); }

void MessagingService::showArrivedMemo(memowindow::MemoWindow& window) {
    // placeInCascade takes the program's own window type, hence the cast.
    m_frame.placeInCascade(static_cast<MemoWindow&>(window));
    window.show();
}

memowindow::MemoWindow* MessagingService::newTextMemo() { return m_frame.newTextMemo(false); }

bool MessagingService::saveMemo(memowindow::MemoWindow& window) { return m_frame.saveMemo(window); }

void MessagingService::discardMemo(memowindow::MemoWindow& window) {
    // The file is always deleted here, with no recycle bin; a failed removal is ignored through
    // ec.
    std::error_code ec;
    if (!window.path().empty()) std::filesystem::remove(window.path(), ec);
    m_frame.playSound(SoundEvent::MemoDiscarded);
    m_frame.closeMemo(window);
}

void MessagingService::memoArrived(memowindow::MemoWindow&) {
    m_frame.playSound(SoundEvent::MemoReceived);
    m_frame.trayIcon().blink(kArrivalBlinkMs);
}

void MessagingService::editAddressBook(const std::filesystem::path&) {
    // The recipient dialog has made the folder it shows the current book.
    m_frame.openAddressBook();
}

void MessagingService::notify(const QString& text) { m_frame.trayIcon().showNotice(text); }

int MessagingService::runDialog(QDialog& dialog) {
    // A dialog runner set for tests comes first; otherwise the base desk's runDialog is used.
    if (m_dialogRunner) return m_dialogRunner(dialog);
    return MessagingDesk::runDialog(dialog);
}

} // namespace dm::app
