// SPDX-License-Identifier: MIT
// Delivering later: a memo the user queued in "미수신인 목록 알림" for the recipients a run could
// not reach. The memo file is copied into the outbox folder of the app home and listed in its
// index, so the queue survives a restart. Quietly, at most every few minutes per recipient, the
// outbox asks each waiting recipient's desktop for its status; one that answers present gets the
// memo in a run without questions. A short notice tells when a queued memo arrived, and when it
// is given up after kGiveUpSeconds. A recipient never gets the memo twice: it is marked in the
// index the moment its desktop confirms the body.
#pragma once

#include "memo/memo.h"
#include "peer/outboxqueue.h"
#include "shell/messaging/network.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace dm::messaging {

class MessagingDesk;

class Outbox : public QObject {
    Q_OBJECT
public:
    static constexpr int kRetryIntervalSeconds = 180;             // between two tries of one recipient
    static constexpr int64_t kGiveUpSeconds = 7 * 24 * 60 * 60;    // a week after it was queued
    static constexpr int kFirstRoundMs = 10000;                    // after start-up

    Outbox(std::filesystem::path appHome, MessagingDesk& desk, NetworkContext network, QObject* parent = nullptr);
    ~Outbox() override;

    // Queues `memo` (its file image, as it is now) for `recipients`. False when the copy or the
    // index cannot be written (the user is told).
    bool queue(const memo::Memo& memo, const std::vector<peer::RunRecipient>& recipients);

    // Starts the rounds: the first soon, then one per `intervalMs` (tests make it short).
    void start(int intervalSeconds = kRetryIntervalSeconds, int firstRoundMs = kFirstRoundMs);
    // One round now: gives up what is too old, asks each recipient that is due.
    void round();
    // Something came from `address` (a memo, a status query): its memos are tried now if the
    // last try is a while back.
    void peerSeen(const std::string& address);
    // The clock (seconds since 1970); tests move it.
    void setClock(std::function<int64_t()> clock) { m_clock = std::move(clock); }

    const peer::OutboxQueue& queue() const { return m_queue; }
    std::filesystem::path folder() const { return m_folder; }
    size_t deliveriesUnderWay() const { return m_busy.size(); }

signals:
    void delivered(const QString& address);
    void givenUp(const QString& address);

private:
    void load();
    bool saveIndex();
    void tryRecipient(const Guid& id, const peer::OutboxRecipient& recipient);
    void deliver(const Guid& id, const peer::RunRecipient& recipient);
    void finishEntries();
    int64_t now() const { return m_clock(); }

    std::filesystem::path m_folder;
    MessagingDesk& m_desk;
    NetworkContext m_network;
    peer::OutboxQueue m_queue;
    std::set<std::pair<std::string, std::string>> m_busy; // (GUID text, address) under way
    QTimer m_timer;
    int m_interval = kRetryIntervalSeconds;
    std::function<int64_t()> m_clock = [] { return int64_t(std::time(nullptr)); };
};

} // namespace dm::messaging
