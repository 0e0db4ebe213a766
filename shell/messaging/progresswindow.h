// SPDX-License-Identifier: MIT
// "메모 보내는 중": the modeless window of a sending run with its status line, progress bar,
// percentage and "취소". It never runs the event loop itself; the run updates it as it goes.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace dm::messaging {

class ProgressWindow : public QWidget {
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget* parent = nullptr);

    void setStatus(const QString& text);
    void setProgress(int low, int high, int pos);
    QString status() const;
    QString percentText() const;
    bool cancelRequested() const { return m_cancelled; }
    QPushButton* cancelButton() const { return m_cancel; }

signals:
    void cancelled();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void requestCancel();

    QLabel* m_status;
    QProgressBar* m_bar;
    QLabel* m_percent;
    QPushButton* m_cancel;
    bool m_cancelled = false;
};

} // namespace dm::messaging
