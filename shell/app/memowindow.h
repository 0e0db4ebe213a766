// SPDX-License-Identifier: MIT
// The minimal memo window: a plain window in the memo's colour showing its text for editing.
// The main frame owns it; closing it hides the memo, never deletes the file.
#pragma once

#include "shell/app/memoseam.h"

#include <QWidget>

#include <memory>

class QPlainTextEdit;

namespace dm::app {

class MemoWindow : public QWidget {
    Q_OBJECT
public:
    explicit MemoWindow(std::unique_ptr<MemoDocument> memo);
    ~MemoWindow() override;

    MemoDocument& memo() { return *m_memo; }
    QString text() const;
    void setText(const QString& text);
    // The periodic tick: a changed memo saves itself about a minute after its last change.
    void tick();
    // Takes the window's text and place into the memo and saves it when it changed.
    bool saveNow();
    void showMemo();  // shows the window and clears `hidden`
    void hideMemo();  // hides the window and sets `hidden`

    static constexpr int kSaveDelaySeconds = 60;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void syncToMemo();

    std::unique_ptr<MemoDocument> m_memo;
    QPlainTextEdit* m_edit = nullptr;
    qint64 m_lastChange = 0; // seconds since the epoch, 0 when saved
};

} // namespace dm::app
