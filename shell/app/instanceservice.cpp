// SPDX-License-Identifier: MIT
#include "shell/app/instanceservice.h"

#include "platform/qt/dbusnames.h"
#include "platform/qt/syncnotice.h"
#include "shell/app/mainframe.h"
#include "shell/app/trayicon.h"
#include "shell/features/memodesk.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QTimer>

namespace dm::app {

// Parented to the frame, so Qt deletes the service with it; the tray and desk are only referenced
// and must outlive it.
InstanceService::InstanceService(MainFrame& frame, const TrayIcon& tray, MemoDesk& desk)
    : QObject(&frame), m_frame(frame), m_tray(tray), m_desk(desk) {}

bool InstanceService::publish(const std::filesystem::path& dataRoot) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    // The object is exported before the name is taken, so any caller that finds the name also
    // finds the object and its slots; either failure returns false, while the result of the
    // sync-signal connect is not checked.
    if (!bus.registerObject(QString::fromLatin1(qt::kInstancePath), this,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties))
        return false;
    // Only the desktop store's notices: the handheld's own (path /devsync) are for its programs.
    bus.connect(QString(), QString::fromLatin1(qt::kSyncDesktopPath), QString::fromLatin1(qt::kSyncInterface),
                QString::fromLatin1(qt::kSyncUpdateSignal), &m_desk, SLOT(syncNotice(uint)));
    // Fails when another process already owns the name for this data root, so only one instance
    // per folder answers.
    return bus.registerService(qt::instanceServiceName(dataRoot));
}

// Read as the D-Bus property TrayIconAdditions, converted to uint for the bus.
uint InstanceService::trayIconAdditions() const { return static_cast<uint>(m_tray.additions()); }

void InstanceService::RunAgain() {
    // A zero-delay single shot lets the slot return first, so QtDBus sends the empty reply before
    // the command runs; with the frame as context, the queued call is dropped if the frame is
    // gone.
    QTimer::singleShot(0, &m_frame, [this] { m_frame.execute(Command::RunAgain); });
}

void InstanceService::ExtApi(int code) {
    // The code goes through unchanged; externalApi ignores everything but 1001 and 1002.
    QTimer::singleShot(0, &m_frame, [this, code] { m_frame.externalApi(code); });
}

void InstanceService::SendBroadcastFile() {
    QTimer::singleShot(0, &m_frame, [this] { m_frame.execute(Command::BroadcastFile); });
}

namespace {

// forwardRequest matches this name to tell an instance that quit with unsaved memos from one that
// could not be reached.
constexpr const char* kNotSavedError = "org.vantrel.deskmemo.Error.NotSaved";

// Messages go out on the connection's own thread, in order: once the bus has answered a call
// sent after the reply, the reply has left this process too, and the process may end.
void flushReplies(QDBusConnection& bus) {
    // The bus daemon answers GetId only after it has read everything this connection sent earlier,
    // including the reply; its result is ignored and the wait is capped at 2000 ms.
    bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")),
             QDBus::Block, 2000);
}

} // namespace

void InstanceService::Quit() {
    // Delayed reply: the reply is sent by hand after the shut-down instead of when the slot
    // returns.
    setDelayedReply(true);
    // message() and connection() are valid only during the slot call, so copies are captured for
    // the later reply.
    QTimer::singleShot(0, &m_frame, [this, call = message(), bus = connection()] {
        // Dialogs open over memo windows are closed and left first.
        m_frame.afterModalLoops([this, call, bus]() mutable {
            // The shut-down stops every feature and fills exitFailures(); later calls to it do
            // nothing.
            m_frame.shutdown();
            std::string failures;
            // Joins the lines with "; ", e.g. {"a", "b"} gives "a; b".
            for (const std::string& line : m_frame.exitFailures()) failures += (failures.empty() ? "" : "; ") + line;
            bus.send(failures.empty() ? call.createReply()
                                      : call.createErrorReply(QString::fromLatin1(kNotSavedError),
                                                              QString::fromStdString("not saved at exit: " + failures)));
            // Without this, ending the process could drop a reply still queued on the connection
            // thread.
            flushReplies(bus);
            // ExitCause::Request skips the error dialog that exitProgram shows only for User,
            // since the failures already went back to the caller.
            m_frame.exitProgram(MainFrame::ExitCause::Request);
        });
    });
}

namespace {

// Addresses the instance object for this data root's bus name.
QDBusMessage callFor(const std::filesystem::path& dataRoot, const char* method) {
    return QDBusMessage::createMethodCall(qt::instanceServiceName(dataRoot), QString::fromLatin1(qt::kInstancePath),
                                          QString::fromLatin1(qt::kInstanceInterface), QString::fromLatin1(method));
}

} // namespace

int forwardRequest(Request request, const std::filesystem::path& dataRoot, std::string& error) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        error = "no session bus, so no running deskmemo can be reached";
        return 1;
    }
    QDBusMessage call;
    switch (request) {
    // These codes are the ones MainFrame::externalApi maps: 1001 a new memo, 1002 a new memo at
    // the mouse.
    case Request::NewMemo: call = callFor(dataRoot, "ExtApi"); call << 1001; break;
    case Request::NewMemoAtMouse: call = callFor(dataRoot, "ExtApi"); call << 1002; break;
    case Request::Broadcast: call = callFor(dataRoot, "SendBroadcastFile"); break;
    case Request::Quit: call = callFor(dataRoot, "Quit"); break;
    // None is rejected before anything goes on the bus.
    case Request::None: error = "nothing to forward"; return 1;
    }
    // Quit is answered only after the exit save, so the wait is long; a timeout comes back as an
    // error message and lands in the last branch.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    if (reply.type() == QDBusMessage::ReplyMessage) return 0;
    if (reply.errorName() == QString::fromLatin1(kNotSavedError)) {
        error = reply.errorMessage().toStdString();
        return 1;
    }
    // Either error name means no process owns the bus name for this data root.
    if (reply.errorName() == QDBusError::errorString(QDBusError::ServiceUnknown) ||
        reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"))
        error = "no deskmemo is running for " + dataRoot.string();
    else
        error = "the running deskmemo did not answer: " + reply.errorMessage().toStdString();
    return 1;
}

void sendRunAgain(const std::filesystem::path& dataRoot) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The reply and any error are ignored, and nothing happens without a session bus.
    if (bus.isConnected()) bus.call(callFor(dataRoot, "RunAgain"), QDBus::Block, 5000);
}

} // namespace dm::app
