// SPDX-License-Identifier: MIT
// The text-format bar: font face, size, bold, italic, underline, colour, alignment, bullets and
// indent for the selection of the memo it follows. It shows the format at that memo's caret as
// the caret moves. Docked, it sits against the memo's top edge (below it when there is no room
// above) and moves with it; floating, it stays where the user dragged it by its grip. The bar
// does nothing by itself about which memo it follows: its owner calls follow().
#pragma once

#include "shell/memowindow/memowindow.h"

#include <QColor>
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <functional>

class QAction;
class QComboBox;
class QFontComboBox;
class QTextEdit;
class QToolBar;

namespace dm::formatbar {

class FormatBar : public QWidget {
    Q_OBJECT
public:
    enum class Control { Bold, Italic, Underline, Colour, AlignLeft, AlignCentre, AlignRight, Bullets, Indent, Outdent, Dock };

    explicit FormatBar(QWidget* parent = nullptr);
    ~FormatBar() override;

    // The memo whose selection the bar formats; null for none. The bar lets go of a memo that
    // is destroyed. Controls are disabled unless the memo's text can be edited.
    void follow(memowindow::MemoWindow* memo);
    memowindow::MemoWindow* memo() const { return m_memo; }
    // Shows the format at the followed memo's caret (the memo tells when it changed).
    void showCaretFormat();
    bool controlsEnabled() const;

    // The user's choice ("서식 도구(&F)"): the bar shows while it is on, floating or against a
    // shown memo.
    void setWanted(bool wanted);
    bool isWanted() const { return m_wanted; }
    void setFloating(bool floating);
    bool isFloating() const { return m_floating; }
    // Where the floating bar stands (top-left corner, screen coordinates).
    void setFloatingPosition(QPoint position);
    QPoint floatingPosition() const { return m_floatingPosition; }

    QFontComboBox* fontBox() const { return m_font; }
    QComboBox* sizeBox() const { return m_size; }
    QAction* action(Control control) const;
    // The colour menu's choice, applied to the selection.
    void applyColour(const QColor& colour);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void build();
    // Runs `change` on the followed memo's editor, then gives the memo its focus back.
    void apply(const std::function<void(QTextEdit&)>& change);
    void applySize(const QString& text);
    void giveBackFocus();
    void chooseOtherColour();
    void place(); // shows, hides and places the bar for the current state
    void placeSoon() { m_placeTimer.start(); }
    void beginDrag(QPoint globalPos);
    void dragTo(QPoint globalPos);
    friend class Grip;

    memowindow::MemoWindow* m_memo = nullptr;
    // The same memo as an object: what a memo being destroyed still is (event filter, its end).
    QObject* m_memoObject = nullptr;
    QToolBar* m_tools = nullptr;
    QFontComboBox* m_font = nullptr;
    QComboBox* m_size = nullptr;
    QAction* m_actions[int(Control::Dock) + 1] = {};
    QColor m_colour;
    bool m_wanted = false;
    bool m_floating = false;
    bool m_placing = false; // moves made by place() are not the user's
    QPoint m_floatingPosition;
    QPoint m_dragOffset;
    bool m_dragByHand = false;
    QTimer m_placeTimer;
};

} // namespace dm::formatbar
