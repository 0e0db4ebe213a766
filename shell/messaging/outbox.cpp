// SPDX-License-Identifier: MIT
#include "shell/messaging/outbox.h"

#include "memo/memofile.h"
#include "memo/messages.h"
#include "peer/addressing.h"
#include "peer/initiator.h"
#include "peer/qt/peerclient.h"
#include "platform/fileutil.h"
#include "platform/prompter.h"
#include "shell/messaging/desk.h"
#include "shell/messaging/sendcommands.h"
#include "shell/messaging/sendrunner.h"
#include "shell/settings/settings.h"

namespace dm::messaging {
namespace {

QString shown(const peer::RunRecipient& r) {
    const std::string address = peer::visibleText(r.address, true);
    return QString::fromStdString(r.name.empty() ? address : peer::visibleText(r.name, true) + "(" + address + ")");
}

} // namespace

// The index is read at construction, so the queue is known before start() runs any round.
Outbox::Outbox(std::filesystem::path appHome, MessagingDesk& desk, NetworkContext network, QObject* parent)
    : QObject(parent), m_folder(appHome / peer::kOutboxFolderName), m_desk(desk), m_network(std::move(network)) {
    connect(&m_timer, &QTimer::timeout, this, &Outbox::round);
    load();
}

Outbox::~Outbox() = default;

void Outbox::load() {
    m_queue = peer::OutboxQueue::parse(IniDocument::load(m_folder / peer::kOutboxIndexName));
}

bool Outbox::saveIndex() {
    // An empty queue removes the index file instead of writing an empty one. A file that is
    // already missing counts as success, since remove() reports no error for it.
    if (m_queue.empty()) {
        std::error_code ec;
        std::filesystem::remove(m_folder / peer::kOutboxIndexName, ec);
        return !ec;
    }
    return m_queue.toIni().save(m_folder / peer::kOutboxIndexName);
}

// The memo file is written before the entry is listed. A failed write therefore never leaves an
// index entry pointing at a missing file.
bool Outbox::queue(const memo::Memo& memo, const std::vector<peer::RunRecipient>& recipients) {
    createPrivateDirectories(m_folder);
    const std::string file = peer::outboxFileName(memo.header.id);
    if (memo::writeMemoFile(m_folder / file, memo) != memo::WriteStatus::Ok) {
        showError(memo::text::kWriteFailed);
        return false;
    }
    m_queue.add(memo.header.id, file, recipients, now());
    if (!saveIndex()) {
        showError(memo::text::kWriteFailed);
        return false;
    }
    return true;
}

// The timer period is clamped to at least one second, while `m_interval`, used for the due check,
// keeps the value as given.
void Outbox::start(int intervalSeconds, int firstRoundMs) {
    m_interval = intervalSeconds;
    m_timer.start(std::max(1, intervalSeconds) * 1000);
    QTimer::singleShot(firstRoundMs, this, &Outbox::round);
}

// Expired entries announce each recipient still undelivered, then lose their file. Entries that
// takeDone() returns are removed quietly. The index is written only if something was dropped.
void Outbox::finishEntries() {
    bool changed = false;
    for (const peer::OutboxEntry& e : m_queue.takeExpired(now(), kGiveUpSeconds)) {
        for (const peer::OutboxRecipient& r : e.recipients)
            if (!r.delivered) {
                m_desk.notify(QStringLiteral("%1에게 나중에 보내려던 메모를 보내지 못하고 포기했습니다.").arg(shown(r.who)));
                emit givenUp(QString::fromStdString(r.who.address));
            }
        std::error_code ec;
        std::filesystem::remove(m_folder / e.file, ec);
        changed = true;
    }
    for (const peer::OutboxEntry& e : m_queue.takeDone()) {
        std::error_code ec;
        std::filesystem::remove(m_folder / e.file, ec);
        changed = true;
    }
    if (changed) saveIndex();
}

void Outbox::round() {
    if (!m_network.available || m_desk.directoryBusy()) return;
    finishEntries();
    const int64_t t = now();
    // Iterates over a copy, because tryRecipient() marks tries in the queue while the loop runs.
    // With interval 180 and lastTry 1000, a round at 1150 skips the recipient; one at 1180 tries
    // it.
    for (const peer::OutboxEntry& e : std::vector<peer::OutboxEntry>(m_queue.entries()))
        for (const peer::OutboxRecipient& r : e.recipients)
            if (!r.delivered && t - r.lastTry >= m_interval) tryRecipient(e.id, r);
}

void Outbox::peerSeen(const std::string& address) {
    if (!m_network.available) return;
    const int64_t t = now();
    for (const peer::OutboxEntry& e : std::vector<peer::OutboxEntry>(m_queue.entries()))
        for (const peer::OutboxRecipient& r : e.recipients)
            if (!r.delivered && r.who.address == address && t - r.lastTry >= 60) tryRecipient(e.id, r);
}

void Outbox::tryRecipient(const Guid& id, const peer::OutboxRecipient& recipient) {
    // The (GUID text, address) key allows one attempt per recipient at a time. The try is marked
    // and saved before the query, so a restart does not retry at once.
    const auto key = std::make_pair(id.toString(), recipient.who.address);
    if (!m_busy.insert(key).second) return;
    m_queue.markTried(id, recipient.who.address, now());
    saveIndex();
    // The status query first: only a desktop that says it is there gets the memo.
    auto* client = new peer::qt::PeerClient(std::make_unique<peer::StatusQuery>(), this);
    const peer::RunRecipient who = recipient.who;
    // A present answer keeps the key busy through deliver(); any other answer frees it for a later
    // round.
    const auto done = [this, client, key, id, who](bool present) {
        client->deleteLater();
        if (present)
            deliver(id, who);
        else
            m_busy.erase(key);
    };
    connect(client, &peer::qt::PeerClient::unreachable, this, [done] { done(false); });
    connect(client, &peer::qt::PeerClient::finished, this, [client, done] {
        // A desktop in screen saver counts as present.
        const peer::StatusAnswer a = client->endpointAs<peer::StatusQuery>().answer();
        done(a == peer::StatusAnswer::Present || a == peer::StatusAnswer::ScreenSaver);
    });
    client->start(m_network.ownAddress, who.address, m_network.port);
}

void Outbox::deliver(const Guid& id, const peer::RunRecipient& recipient) {
    const auto key = std::make_pair(id.toString(), recipient.address);
    peer::OutboxEntry* entry = m_queue.find(id);
    std::string bytes;
    memo::Memo m;
    // The entry or its file may be gone by now; the attempt is dropped, and the saved lastTry
    // delays the next one until it is due.
    if (!entry || !memo::readMemoFileBytes(m_folder / entry->file, bytes).ok() ||
        !memo::parseMemo(bytes, {}, m).ok()) {
        m_busy.erase(key);
        return;
    }
    SendJob job;
    job.head = peer::memoHeadOf(m, sendingIdentity(m_desk.settings(), m_network.ownAddress.toStdString()));
    job.body = std::make_shared<const std::string>(std::move(m.body));
    job.recipients = {recipient};
    job.options.askOnFailure = false;
    job.options.checkPing = false; // the desktop has just answered
    job.options.quiet = true;
    job.showProgress = false;
    auto* runner = new SendRunner(std::move(job), m_network, this);
    connect(runner, &SendRunner::recipientDone, this, [this, id](const peer::RecipientReport& report) {
        // Any other outcome leaves the recipient undelivered, so a later round tries it again.
        if (report.outcome != peer::RecipientOutcome::Delivered) return;
        m_queue.markDelivered(id, report.recipient.address); // before anything else can happen
        saveIndex();
        m_desk.notify(QStringLiteral("나중에 보내기로 한 메모가 %1에게 전달되었습니다.").arg(shown(report.recipient)));
        emit delivered(QString::fromStdString(report.recipient.address));
    });
    // The key is freed only when the whole run ends. finishEntries() then drops entries that
    // takeDone() returns, together with their files.
    connect(runner, &SendRunner::finished, this, [this, runner, key] {
        runner->deleteLater();
        m_busy.erase(key);
        finishEntries();
    });
    runner->start();
}

} // namespace dm::messaging
