// SPDX-License-Identifier: MIT
// Runs one sending run over the network: the plain run decides, this carries out what it asks
// on the UI thread without ever blocking it: the ping (answered later), the connection and the
// memo transfer (Qt sockets), the questions and messages (the prompter, one step per posted
// call, never inside a socket event), and the progress window. Memo windows, automatic
// forwarding, the broadcast file and the outbox all start their runs here.
#pragma once

#include "peer/sendrun.h"
#include "peer/wire.h"
#include "shell/messaging/network.h"
#include "shell/messaging/progresswindow.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace dm::peer::qt {
class PeerClient;
}

namespace dm::messaging {

struct SendJob {
    peer::MemoHead head; // the sending identity, the memo's header and route records
    // The body prepared once for the whole run (the RTF stream of a text memo, the ink block of
    // an ink memo).
    std::shared_ptr<const std::string> body;
    std::vector<peer::RunRecipient> recipients;
    peer::RunOptions options;
    bool showProgress = true;
    // Disabled while the progress window is open (the memo that is being sent).
    QPointer<QWidget> owner;
};

class SendRunner : public QObject {
    Q_OBJECT
public:
    SendRunner(SendJob job, NetworkContext network, QObject* parent = nullptr);
    ~SendRunner() override;

    // Starts on the next turn of the event loop.
    void start();
    // As "취소" in the progress window.
    void cancel();

    const peer::SendRun& run() const { return m_run; }
    const SendJob& job() const { return m_job; }
    bool isFinished() const { return m_finished; }
    ProgressWindow* progressWindow() const { return m_progress; }

signals:
    // A recipient's transfer or connection attempt ended (its outcome in the report).
    void recipientDone(const dm::peer::RecipientReport& report);
    // The run has ended: the progress window is closed and the connection gone.
    void finished();

private:
    void step();
    void scheduleStep();
    void startPing(const std::string& address);
    void startConnect(const std::string& address);
    void onClientStepped();
    void reportNewRecipients();
    void showProgress();
    void end();

    SendJob m_job;
    NetworkContext m_network;
    peer::SendRun m_run;
    QPointer<ProgressWindow> m_progress;
    QPointer<peer::qt::PeerClient> m_client;
    size_t m_reported = 0;
    bool m_stepScheduled = false;
    bool m_inStep = false;
    bool m_finished = false;
    bool m_ownerWasEnabled = true;
};

} // namespace dm::messaging
