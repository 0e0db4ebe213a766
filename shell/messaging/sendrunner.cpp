// SPDX-License-Identifier: MIT
#include "shell/messaging/sendrunner.h"

#include "peer/initiator.h"
#include "peer/qt/peerclient.h"
#include "platform/prompter.h"
#include "shell/messaging/progresswindow.h"

namespace dm::messaging {

// The run is sized from job.body before a null body is replaced, so a null body counts as 0 bytes;
// the empty string keeps later dereferences of m_job.body valid.
SendRunner::SendRunner(SendJob job, NetworkContext network, QObject* parent)
    : QObject(parent), m_job(std::move(job)), m_network(std::move(network)),
      m_run(m_job.recipients, m_job.body ? m_job.body->size() : 0, m_job.options) {
    if (!m_job.body) m_job.body = std::make_shared<const std::string>();
}

// Reached before end() when the runner is destroyed mid-run: the connection is aborted, the
// progress window deleted and the owner re-enabled, unless end() already did that.
SendRunner::~SendRunner() {
    if (m_client) m_client->abort();
    delete m_client;
    delete m_progress;
    if (m_job.owner && !m_finished) m_job.owner->setEnabled(m_ownerWasEnabled);
}

void SendRunner::start() {
    if (m_job.showProgress) {
        m_progress = new ProgressWindow;
        connect(m_progress, &ProgressWindow::cancelled, this, &SendRunner::cancel);
        if (m_job.owner) {
            // The owner's prior enabled state is kept so end() restores it rather than always
            // enabling it.
            m_ownerWasEnabled = m_job.owner->isEnabled();
            m_job.owner->setEnabled(false);
            const QRect r = m_job.owner->frameGeometry();
            m_progress->adjustSize();
            m_progress->move(r.center() - QPoint(m_progress->width() / 2, m_progress->height() / 2));
        }
        m_progress->show();
    }
    scheduleStep();
}

void SendRunner::cancel() {
    // The run is marked cancelled first; during a ping or a question there is no client, and the
    // next step sees the cancel.
    m_run.cancel();
    if (!m_client) return;
    if (m_run.action().kind == peer::SendRun::Action::Kind::Connect) {
        // A connect that hangs (a host that drops it) could hold the run for minutes.
        m_client->abort(); // reports unreachable: the run ends here, without the retry question
    } else if (m_run.action().kind == peer::SendRun::Action::Kind::Transfer) {
        m_client->endpointAs<peer::MemoSender>().cancel(); // honoured at the next piece
        m_client->flush();
    }
}

void SendRunner::scheduleStep() {
    // At most one step is queued at a time, and none after the run has finished.
    if (m_stepScheduled || m_finished) return;
    m_stepScheduled = true;
    QMetaObject::invokeMethod(this, [this] {
        m_stepScheduled = false;
        step();
    }, Qt::QueuedConnection);
}

void SendRunner::showProgress() {
    if (!m_progress) return;
    m_progress->setStatus(QString::fromStdString(m_run.statusText()));
    m_progress->setProgress(m_run.progressLow(), m_run.progressHigh(), m_run.progressPos());
}

// m_reported indexes the first report not yet emitted, so each report is emitted once.
void SendRunner::reportNewRecipients() {
    while (m_reported < m_run.reports().size()) emit recipientDone(m_run.reports()[m_reported++]);
}

void SendRunner::step() {
    // A step posted while a question's nested loop runs returns at once, because m_inStep is still
    // set.
    if (m_inStep || m_finished) return;
    m_inStep = true;
    QPointer<SendRunner> self(this);
    using Kind = peer::SendRun::Action::Kind;
    while (true) {
        showProgress();
        reportNewRecipients();
        // A receiver of recipientDone may have destroyed the runner.
        if (!self) return;
        const peer::SendRun::Action action = m_run.action();
        if (action.kind == Kind::Ask || action.kind == Kind::Tell) {
            // A question waits for its answer in a nested event loop; the run does not move
            // meanwhile (it has no connection open), everything else does.
            const PromptAnswer answer = prompter().ask(action.prompt);
            if (!self) return;
            if (action.kind == Kind::Ask)
                m_run.answered(answer);
            else
                m_run.told();
            continue;
        }
        // Cleared before leaving, so the ping and connection callbacks can step again.
        m_inStep = false;
        switch (action.kind) {
        case Kind::Ping: return startPing(action.address);
        case Kind::Connect: return startConnect(action.address);
        case Kind::Finished: return end();
        default: return; // the transfer reports through the client
        }
    }
}

void SendRunner::startPing(const std::string& address) {
    QPointer<SendRunner> self(this);
    // The callback holds only a QPointer and drops answers once the runner is gone or finished.
    m_network.ping(address, [self](bool answered) {
        if (!self || self->m_finished) return;
        self->m_run.pingAnswered(answered);
        self->scheduleStep();
    });
}

void SendRunner::startConnect(const std::string& address) {
    // m_client marks the current client; each handler below ignores signals from a client that is
    // no longer current.
    auto* client = new peer::qt::PeerClient(std::make_unique<peer::MemoSender>(m_job.head, *m_job.body), this);
    m_client = client;
    connect(client, &peer::qt::PeerClient::unreachable, this, [this, client] {
        if (m_client != client) return;
        m_client = nullptr;
        // deleteLater because the client is still inside its own signal.
        client->deleteLater();
        m_run.connected(false);
        scheduleStep();
    });
    connect(client, &peer::qt::PeerClient::connected, this, [this, client] {
        if (m_client != client) return;
        m_run.connected(true);
        // A cancel that came while connecting is passed to the transfer as soon as the connection
        // exists.
        if (m_run.cancelled()) client->endpointAs<peer::MemoSender>().cancel();
        showProgress();
    });
    connect(client, &peer::qt::PeerClient::stepped, this, [this, client] {
        if (m_client == client) onClientStepped();
    });
    connect(client, &peer::qt::PeerClient::finished, this, [this, client] {
        // Scheduled for deletion whether or not it is still current.
        client->deleteLater();
        if (m_client != client) return;
        m_client = nullptr;
        // Closed before the transfer ended (it never does without a result): a broken transfer.
        if (m_run.action().kind == peer::SendRun::Action::Kind::Transfer) {
            m_run.transferEnded(peer::SendResult::Failed, client->endpointAs<peer::MemoSender>().stage(), {});
            scheduleStep();
        }
    });
    client->start(m_network.ownAddress, address, m_network.port);
}

void SendRunner::onClientStepped() {
    auto& sender = m_client->endpointAs<peer::MemoSender>();
    // Events are handled in order; a Stage event only moves the stage, any other event ends this
    // recipient's transfer with the sender's result.
    for (const peer::SendEvent& e : sender.takeEvents()) {
        if (e.kind == peer::SendEvent::Kind::Stage) {
            m_run.transferStage(e.stage);
        } else {
            m_run.transferEnded(sender.result(), e.stage, sender.declineText());
            scheduleStep(); // the next recipient starts from its own posted step
        }
    }
    showProgress();
}

void SendRunner::end() {
    if (m_finished) return;
    // Set first, so later steps, ping answers and the destructor's restore all stop.
    m_finished = true;
    delete m_progress;
    if (m_job.owner) m_job.owner->setEnabled(m_ownerWasEnabled);
    emit finished();
}

} // namespace dm::messaging
