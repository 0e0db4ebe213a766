// SPDX-License-Identifier: MIT
// pocketmemo's text view: a rich text editor that loads and saves device memo bodies (RTF) and
// shows them at a zoom. The zoom is a display matter only: the document holds every font size
// multiplied by the zoom, and saving divides it out again, so a memo saved at 150 % keeps the
// sizes it was written with.
#pragma once

#include "pocket/core/session.h"

#include <QTextEdit>

class QMenu;

namespace dm::pocket {

class TextView : public QTextEdit, public TextEditor {
    Q_OBJECT
public:
    // Point size of text that names none, at 100 %.
    static constexpr qreal kDefaultPointSize = 10.0;

    explicit TextView(QWidget* parent = nullptr);

    void load(std::string_view body) override;
    bool isModified() const override;
    void setModified(bool modified) override;
    std::string saveBody() override;
    std::u16string plainText() const override;
    TextSelection selection() const override;
    void setSelection(TextSelection selection) override;
    int32_t scrollPos() const override;
    void setScrollPos(int32_t pos) override;
    void setZoom(int percent) override;
    int zoom() const { return m_zoom; }

    // Sets the selection's size in points as the user sees them at 100 % (the "글꼴 크기" menu).
    void setFontSize(int points);
    // The edit menu shown on tap-and-hold (or the context-menu click); none when null.
    void setEditMenu(QMenu* menu) { m_editMenu = menu; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyDefaultFont();
    void popUpEditMenu(const QPoint& globalPos);
    void applyPendingScroll();

    int m_zoom = 100;
    // A scroll position to restore once the layout reaches it (the scroll range grows as the
    // view is laid out after it is shown); -1 for none.
    int m_pendingScroll = -1;
    QMenu* m_editMenu = nullptr;
};

// Multiplies every explicit font size of the document by `factor` (the editor's zoom).
void scaleFontSizes(QTextDocument& document, qreal factor);

} // namespace dm::pocket
