// SPDX-License-Identifier: MIT
#include "shell/statuscheck/statuscheckdialog.h"

#include "directory/addressbook/recordformat.h"
#include "peer/qt/peerclient.h"
#include "peer/qt/reachability.h"
#include "platform/cp949.h"
#include "platform/prompter.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace dm::statuscheck {
namespace {

// Warning shown by openRecord when the record file cannot be opened for appending, or its header
// cannot be fully written and flushed; the run still goes on without a file.
constexpr const char* kCannotCreateRecord =
    "수신인 상태 기록 파일을 생성할 수 없습니다.\n디스크 여유공간이 없거나 쓰기 금지 되어 있습니다.";

// Order matches the header labels and the widths array in the constructor; ColumnCount sizes that
// array and is not a column itself.
enum Column { Name, Status, Id, Address, Email, Time, ColumnCount };

// Row fields hold CP949 bytes, so they are turned into UTF-8 before becoming a QString.
QString fromCp949(const std::string& text) { return QString::fromStdString(cp949::toUtf8(text)); }

// Returns an empty string when the dialog is cancelled or nothing is selected, which openRecord
// treats as "no file"; a name typed without an extension gets ".txt".
QString askForRecordFile(QWidget* parent, const QString& suggested) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("텍스트 파일(*.txt)"));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.selectFile(suggested);
    // Appending to an existing record is the point: no overwrite question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().front()
                                                                                : QString();
}

} // namespace

// The ReachabilityPing is a child of the probe, and the probe is also the connection's context, so
// deleting the probe ends the ping and no result arrives after it.
Pinger icmpPinger() {
    return [](QObject& probe, const std::string& address, std::function<void(int)> done) {
        auto* ping = new peer::qt::ReachabilityPing(&probe);
        // A negative result passes through as "no answer"; otherwise the round trip is clamped at
        // 0, so for example a 12 ms echo reports 12 rather than 1.
        QObject::connect(ping, &peer::qt::ReachabilityPing::finished, &probe, [ping, done](int result) {
            // The raw socket answers 1 whatever the time; the column shows the time it took.
            done(result >= 0 ? std::max(ping->roundTripMs(), 0) : result);
        });
        ping->start(address);
    };
}

// Only name, id, address and email are copied; status and pingMs keep the StatusRow defaults until
// a run sets them.
std::vector<peer::StatusRow> rowsOfBook(const std::vector<abook::PersonRecord>& persons) {
    std::vector<peer::StatusRow> rows;
    rows.reserve(persons.size());
    for (const abook::PersonRecord& p : persons) {
        peer::StatusRow row;
        row.name = p.name;
        row.id = p.id;
        row.address = p.address;
        row.email = p.email;
        rows.push_back(std::move(row));
    }
    return rows;
}

StatusCheckDialog::StatusCheckDialog(std::vector<peer::StatusRow> rows, ProbeNetwork network, QWidget* parent)
    : QDialog(parent), m_network(std::move(network)) {
    setWindowTitle(QStringLiteral("사용자 상태 확인"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    // Rows go to m_check first because fillList and showRow read them only from there, and item
    // index r always stands for row r.
    m_check.setRows(std::move(rows));

    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setHeaderLabels({QStringLiteral("이름"), QStringLiteral("상태"), QStringLiteral("ID"),
                             QStringLiteral("IP 주소"), QStringLiteral("EMail"), QStringLiteral("반응시간")});
    const int widths[ColumnCount] = {100, 80, 100, 120, 150, 50};
    for (int c = 0; c < ColumnCount; ++c) m_list->setColumnWidth(c, widths[c]);
    m_list->setMinimumWidth(620);

    m_all = new QPushButton(QStringLiteral("전체 확인"), this);
    m_selected = new QPushButton(QStringLiteral("선택 확인"), this);
    m_remove = new QPushButton(QStringLiteral("확인에서 삭제"), this);
    m_toFile = new QCheckBox(QStringLiteral("파일로 저장"), this);
    m_cancel = new QPushButton(QStringLiteral("취소"), this);
    m_close = new QPushButton(QStringLiteral("닫기"), this);
    // Without this each button would be auto-default in the dialog, and Enter could start a check
    // or close the window.
    for (QPushButton* b : {m_all, m_selected, m_remove, m_cancel, m_close}) b->setAutoDefault(false);

    auto* buttons = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{m_all, m_selected, m_remove, m_toFile}) buttons->addWidget(w);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_close);
    auto* body = new QHBoxLayout;
    body->addWidget(m_list, 1);
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("주소록에 등록된 사용자들의 현재 상태를 확인합니다."), this));
    layout->addLayout(body);
    resize(800, 420);

    connect(m_all, &QPushButton::clicked, this, &StatusCheckDialog::checkAll);
    connect(m_selected, &QPushButton::clicked, this, &StatusCheckDialog::checkSelected);
    connect(m_remove, &QPushButton::clicked, this, &StatusCheckDialog::removeSelected);
    connect(m_cancel, &QPushButton::clicked, this, &StatusCheckDialog::cancelRun);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &StatusCheckDialog::updateButtons);

    // Default record path in the home folder; openRecord replaces it with each chosen path, so the
    // next save dialog suggests the last file.
    m_recordPath = QDir::home().filePath(QStringLiteral("수신인상태.txt"));
    // Default chooser; setFileChooser can replace it with one that answers without a dialog.
    m_chooseFile = [this](const QString& suggested) { return askForRecordFile(this, suggested); };
    fillList();
    updateButtons();
}

// Stops the run, then takes and discards the remaining commands instead of driving them. Probes
// are deleted at once, not later, since the dialog they report to is going away.
StatusCheckDialog::~StatusCheckDialog() {
    m_check.stop();
    m_check.takeCommands();
    qDeleteAll(m_probes); // their sockets, pings and timers go with them
}

// Rebuilds one item per row in row order; showRow depends on item index equalling row index.
void StatusCheckDialog::fillList() {
    m_list->clear();
    for (size_t r = 0; r < m_check.rows().size(); ++r) {
        new QTreeWidgetItem(m_list);
        showRow(r);
    }
}

void StatusCheckDialog::showRow(size_t row) {
    QTreeWidgetItem* item = m_list->topLevelItem(int(row));
    // Index past the list: nothing to draw.
    if (!item) return;
    const peer::StatusRow& r = m_check.rows()[row];
    item->setText(Name, fromCp949(r.name));
    item->setText(Status, QString::fromUtf8(peer::statusText(r.status)));
    item->setText(Id, fromCp949(r.id));
    item->setText(Address, fromCp949(r.address));
    item->setText(Email, fromCp949(r.email));
    item->setText(Time, QString::fromStdString(peer::responseTimeText(r.status, r.pingMs)));
}

// Rows are sorted ascending, whatever order the selection was made in.
std::vector<size_t> StatusCheckDialog::selectedRows() const {
    std::vector<size_t> rows;
    for (QTreeWidgetItem* item : m_list->selectedItems()) rows.push_back(size_t(m_list->indexOfTopLevelItem(item)));
    std::sort(rows.begin(), rows.end());
    return rows;
}

// While a run is going only Cancel is enabled; "all" needs at least one row, and "selected" and
// "remove" need a selection.
void StatusCheckDialog::updateButtons() {
    const bool running = m_check.running();
    const bool anySelected = !m_list->selectedItems().isEmpty();
    m_all->setEnabled(!running && !m_check.rows().empty());
    m_selected->setEnabled(!running && anySelected);
    m_remove->setEnabled(!running && anySelected);
    m_toFile->setEnabled(!running);
    m_close->setEnabled(!running);
    m_cancel->setEnabled(running);
}

// Every row index in order, e.g. three rows give {0, 1, 2}.
void StatusCheckDialog::checkAll() {
    std::vector<size_t> rows(m_check.rows().size());
    for (size_t r = 0; r < rows.size(); ++r) rows[r] = r;
    begin(std::move(rows));
}

void StatusCheckDialog::checkSelected() { begin(selectedRows()); }

// Refused during a run, because probes and commands name rows by index; afterwards the list is
// rebuilt so item indices match the remaining rows again.
void StatusCheckDialog::removeSelected() {
    if (m_check.running()) return;
    m_check.removeRows(selectedRows());
    fillList();
    updateButtons();
}

// After the stop, drive carries out whatever commands m_check then holds, unlike the destructor,
// which discards them.
void StatusCheckDialog::cancelRun() {
    m_check.stop();
    drive();
}

// Escape and the close box stop any run before the dialog closes.
void StatusCheckDialog::reject() {
    cancelRun();
    QDialog::reject();
}

void StatusCheckDialog::begin(std::vector<size_t> rows) {
    if (m_check.running()) return;
    // The record is opened before start, so Record commands from the first drive already find the
    // file open.
    if (m_toFile->isChecked()) openRecord();
    if (!m_check.start(std::move(rows))) return;
    // Every row is redrawn from m_check after start, then the buttons are locked and the first
    // commands are carried out.
    for (size_t r = 0; r < m_check.rows().size(); ++r) showRow(r);
    updateButtons();
    drive();
}

// An empty choice leaves m_record closed, and Record commands then write nothing. Append mode
// keeps earlier runs in the same file, each after its own header carrying the local time in the
// Korean format with an AM/PM marker.
void StatusCheckDialog::openRecord() {
    const QString path = m_chooseFile(m_recordPath);
    if (path.isEmpty()) return;
    m_recordPath = path;
    m_record.setFileName(path);
    const std::string header = peer::statusRecordHeader(
        QLocale(QLocale::Korean, QLocale::SouthKorea)
            .toString(QDateTime::currentDateTime(), QStringLiteral("yyyy-MM-dd AP h:mm:ss"))
            .toStdString());
    if (!m_record.open(QIODevice::WriteOnly | QIODevice::Append) ||
        m_record.write(header.data(), qint64(header.size())) != qint64(header.size()) || !m_record.flush()) {
        m_record.close();
        showMessage(kCannotCreateRecord, PromptIcon::Warning);
    }
}

void StatusCheckDialog::drive() {
    using Kind = peer::StatusCheck::Command::Kind;
    // A ping that answers at once calls back in here; the loop below takes what it adds.
    if (m_driving) return;
    m_driving = true;
    // Loops until takeCommands comes back empty, because carrying out one batch can queue more
    // through callbacks that run inside it.
    for (std::vector<peer::StatusCheck::Command> commands; !(commands = m_check.takeCommands()).empty();) {
        for (const peer::StatusCheck::Command& c : commands) {
            switch (c.kind) {
            case Kind::Ping: startPing(c.row); break;
            case Kind::Query: startQuery(c.row); break;
            case Kind::Drop: dropProbe(c.row); break;
            // The row's probe is released before the row shows its final status.
            case Kind::RowDone:
                dropProbe(c.row);
                showRow(c.row);
                break;
            case Kind::Record:
                if (m_record.isOpen()) {
                    const std::string line = peer::statusRecordLine(m_check.rows()[c.row]);
                    // A record that cannot be written is given up for the rest of the run.
                    if (m_record.write(line.data(), qint64(line.size())) != qint64(line.size()) || !m_record.flush())
                        m_record.close();
                }
                break;
            // Closes the record, redraws all rows, re-enables the buttons and tells listeners the
            // run has finished.
            case Kind::RunEnded:
                m_record.close();
                for (size_t r = 0; r < m_check.rows().size(); ++r) showRow(r); // dropped rows show "-"
                updateButtons();
                emit runEnded();
                break;
            }
        }
    }
    m_driving = false;
    // After the commands, the row m_check names as current becomes the only selection and is
    // scrolled into view; an index with no item leaves the selection alone.
    const size_t current = m_check.currentRow();
    if (QTreeWidgetItem* item = m_list->topLevelItem(int(current)); item && !item->isSelected()) {
        m_list->clearSelection();
        item->setSelected(true);
        m_list->scrollToItem(item);
    }
}

// A row has at most one probe: any earlier one is dropped first. Callbacks holding the old pointer
// then fail isCurrentProbe.
QObject* StatusCheckDialog::newProbe(size_t row) {
    dropProbe(row);
    auto* probe = new QObject(this);
    m_probes.insert(row, probe);
    return probe;
}

// deleteLater, not delete: the probe may own the object whose signal is running this call.
void StatusCheckDialog::dropProbe(size_t row) {
    if (QObject* probe = m_probes.take(row)) probe->deleteLater(); // it may be what called us
}

// value() gives null for a row with no probe, so a callback from a dropped probe never matches.
bool StatusCheckDialog::isCurrentProbe(size_t row, const QObject* probe) const {
    return m_probes.value(row) == probe;
}

void StatusCheckDialog::startPing(size_t row) {
    QObject* probe = newProbe(row);
    // The callback is ignored unless this probe is still the row's probe; it reports the ping and
    // drives the commands that follow.
    m_network.ping(*probe, m_check.rows()[row].address, [this, row, probe](int ms) {
        if (!isCurrentProbe(row, probe)) return;
        m_check.pingDone(row, ms);
        drive();
    });
}

void StatusCheckDialog::startQuery(size_t row) {
    QObject* probe = newProbe(row);
    // The client is a child of the probe, so dropping the probe also tears down the connection.
    auto* client = new peer::qt::PeerClient(std::make_unique<peer::StatusQuery>(), probe);
    const auto done = [this, row, probe, client](bool timedOut) {
        if (!isCurrentProbe(row, probe)) return;
        // Cuts the client's signals to the dialog, so a later unreachable or finished signal does
        // not report the row a second time.
        client->disconnect(this);
        const peer::StatusAnswer answer = client->endpointAs<peer::StatusQuery>().answer();
        // A timeout, or an answer still Pending when done runs, counts as NoAnswer.
        m_check.queryDone(row, timedOut || answer == peer::StatusAnswer::Pending ? peer::StatusAnswer::NoAnswer
                                                                                : answer);
        drive();
    };
    // One second from the start of the connect: a desktop that neither accepts nor refuses (a
    // firewall that drops) holds the row no longer than one that accepts and stays silent.
    auto* deadline = new QTimer(probe);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [done] { done(true); });
    connect(client, &peer::qt::PeerClient::unreachable, this, [done] { done(true); });
    connect(client, &peer::qt::PeerClient::finished, this, [done] { done(false); });
    deadline->start(peer::kStatusProbeTimeoutMs);
    client->start(m_network.ownAddress, m_check.rows()[row].address, m_network.port);
}

} // namespace dm::statuscheck
