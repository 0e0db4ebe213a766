// SPDX-License-Identifier: MIT
// The minimal memo window: a plain window in the memo's colour showing its text for editing.
// It is the memo store's open memo (dm::memo::OpenMemo); the main frame owns it. Closing it
// hides the memo; the file stays. Ink memos show a placeholder and keep their body untouched.
#pragma once

#include "memo/openmemo.h"

#include <QWidget>

class QTextEdit;

namespace dm::app {

class MemoWindow : public QWidget, public memo::OpenMemo {
    Q_OBJECT
public:
    // `colourDepth`: the display's bits per pixel (the memo colour table has two columns).
    MemoWindow(memo::BodyKind kind, int colourDepth);
    ~MemoWindow() override;

    QString text() const;
    void setText(const QString& text); // as if typed: the memo becomes changed
    QColor fillColour() const;

    // A changed text memo saves itself about a minute after its last change.
    static constexpr int kSaveDelaySeconds = 60;
    bool saveIsDue(qint64 nowSeconds) const;

    void showMemo(); // shows the window and clears `hidden`
    void hideMemo(); // hides the window and sets `hidden`

    // OpenMemo
    bool isModified() const override;
    void setModified(bool modified) override;
    void prepareWrite() override;
    void memoRead() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void applyColour();

    QTextEdit* m_edit = nullptr;
    int m_colourDepth = 32;
    qint64 m_lastChange = 0; // seconds since the epoch of the last unsaved change
};

} // namespace dm::app
