// SPDX-License-Identifier: MIT
// "사용자 상태 확인": the colleagues of the address book with their status, response time and
// details, checked with a ping and a status query on the memo port ("전체 확인", "선택 확인"),
// rows taken off the list ("확인에서 삭제"), a run stopped at once ("취소"), and the results
// appended to a text file ("파일로 저장"). A few rows are probed at once on the event loop; the
// window answers all along. The rules are peer::StatusCheck's; this is their display.
#pragma once

#include "peer/statuscheck.h"

#include <QDialog>
#include <QFile>
#include <QHash>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QPushButton;
class QTreeWidget;

namespace dm::abook {
struct PersonRecord;
}

namespace dm::statuscheck {

// Pings `address` (CP949, dotted or a host name) and calls `done` with the round trip in ms, or
// a negative value when nothing answered. `done` may be called, once, as long as `probe` lives;
// the ping ends with it.
using Pinger = std::function<void(QObject& probe, const std::string& address, std::function<void(int)> done)>;

// The ICMP echo on the event loop (never waiting on it).
Pinger icmpPinger();

struct ProbeNetwork {
    QString ownAddress; // dotted; the queries leave from it (empty: any)
    quint16 port = 9710; // the memo port
    Pinger ping = icmpPinger();
};

// One row per person of the book, in book order.
std::vector<peer::StatusRow> rowsOfBook(const std::vector<abook::PersonRecord>& persons);

class StatusCheckDialog : public QDialog {
    Q_OBJECT
public:
    StatusCheckDialog(std::vector<peer::StatusRow> rows, ProbeNetwork network, QWidget* parent = nullptr);
    ~StatusCheckDialog() override;

    // Asks where the record goes (the suggested path given); an empty answer means no file.
    // Tests answer in place of the save dialog.
    void setFileChooser(std::function<QString(const QString& suggested)> choose) { m_chooseFile = std::move(choose); }

    const peer::StatusCheck& check() const { return m_check; }
    QTreeWidget* list() const { return m_list; }
    bool running() const { return m_check.running(); }

    void checkAll();      // "전체 확인"
    void checkSelected(); // "선택 확인"
    void removeSelected(); // "확인에서 삭제"
    void cancelRun();     // "취소"

    void reject() override; // Escape and the close box stop a run and close

signals:
    void runEnded();

private:
    void begin(std::vector<size_t> rows);
    void openRecord();
    void drive();
    void startPing(size_t row);
    void startQuery(size_t row);
    QObject* newProbe(size_t row);
    void dropProbe(size_t row);
    bool isCurrentProbe(size_t row, const QObject* probe) const;
    void showRow(size_t row);
    void fillList();
    void updateButtons();
    std::vector<size_t> selectedRows() const;

    peer::StatusCheck m_check;
    ProbeNetwork m_network;
    QHash<size_t, QObject*> m_probes; // per row under way
    QFile m_record;
    QString m_recordPath;
    std::function<QString(const QString&)> m_chooseFile;
    bool m_driving = false;

    QTreeWidget* m_list;
    QPushButton* m_all;
    QPushButton* m_selected;
    QPushButton* m_remove;
    QCheckBox* m_toFile;
    QPushButton* m_cancel;
    QPushButton* m_close;
};

} // namespace dm::statuscheck
