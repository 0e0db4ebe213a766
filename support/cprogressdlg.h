// SPDX-License-Identifier: MIT
// A modeless progress dialog for long work on the user-interface thread: every position change
// first processes pending events so the program stays alive, then shows the bar and "n%".
#pragma once

#include "support/supportui_export.h"

#include <QDialog>

class QLabel;
class QProgressBar;

class SUPPORTUI_EXPORT CProgressDlg : public QDialog {
    Q_OBJECT
public:
    explicit CProgressDlg(const QString& caption = {});

    // Shows the dialog (modeless) over `parent`.
    bool Create(QWidget* parent = nullptr);

    void SetRange(int lower, int upper); // default 0-100; an empty range counts as done
    int SetStep(int step);               // default 10; returns the previous step
    int SetPos(int pos);                 // returns the previous position
    int OffsetPos(int delta);
    int StepIt();
    void SetStatus(const QString& text);
    // True once the user pressed Cancel (or closed the dialog).
    bool CheckCancelButton() const { return m_cancelled; }

    int pos() const { return m_pos; }
    QString percentText() const;
    QString statusText() const;

protected:
    void reject() override;

private:
    int update(int newPos);

    QProgressBar* m_bar;
    QLabel* m_percent;
    QLabel* m_status;
    int m_lower = 0, m_upper = 100, m_step = 10, m_pos = 0;
    bool m_cancelled = false;
};
