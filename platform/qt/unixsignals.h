// SPDX-License-Identifier: MIT
// SIGTERM, SIGINT and SIGHUP turned into a Qt signal on the UI thread (through a socket pair),
// so that they end the program the way its exit command does.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace dm::qt {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested(int signalNumber);

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace dm::qt
