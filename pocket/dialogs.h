// SPDX-License-Identifier: MIT
// pocketmemo's dialogs: the memo list ("메모 목록"), the empty screen's two big buttons and the
// custom colour chooser ("사용자 정의색 선택").
#pragma once

#include "pocket/core/memolist.h"

#include <QColor>
#include <QDialog>
#include <QWidget>

#include <optional>
#include <vector>

class QSlider;
class QTreeWidget;
class QLabel;

namespace dm::pocket {

inline constexpr const char* kChooseFromList = "목록에서 메모를 선택바랍니다.";

// Two columns, "메모" (120 pixels) and "편집 일시" (130 pixels), one row per memo with an icon for
// its kind; "보기" shows the chosen memo, "취소" closes. A double tap on a row is "보기".
class MemoListDialog : public QDialog {
    Q_OBJECT
public:
    MemoListDialog(const std::vector<MemoRow>& rows, std::optional<size_t> current, QWidget* parent = nullptr);
    // The row chosen with "보기".
    std::optional<size_t> chosen() const { return m_chosen; }
    QTreeWidget* list() const { return m_list; }

private:
    void view();

    QTreeWidget* m_list;
    std::optional<size_t> m_chosen;
};

// Three sliders for red, green and blue (0..255) and a preview of the colour.
class CustomColourDialog : public QDialog {
    Q_OBJECT
public:
    explicit CustomColourDialog(const QColor& initial, QWidget* parent = nullptr);
    QColor colour() const;
    QSlider* slider(int channel) const { return m_sliders[channel]; } // 0 red, 1 green, 2 blue

private:
    void updatePreview();

    QSlider* m_sliders[3];
    QLabel* m_values[3];
    QWidget* m_preview;
};

// The screen shown while no memo is: a drawing icon at (48, 80) captioned "새 그림" and a memo
// icon at (144, 80) captioned "새 메모", on the system window colour. Tapping one asks for it.
class EmptyView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIconSize = 48;
    static constexpr QPoint kDrawingAt{48, 80};
    static constexpr QPoint kMemoAt{144, 80};

    explicit EmptyView(QWidget* parent = nullptr);
    // The area that answers a tap: the icon with its caption.
    static QRect tapArea(QPoint iconAt);

signals:
    void newDrawingRequested();
    void newMemoRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace dm::pocket
