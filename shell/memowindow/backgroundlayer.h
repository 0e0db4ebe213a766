// SPDX-License-Identifier: MIT
// A text memo's background picture. While the memo is not the active window the layer covers
// the editor and paints the picture (once, tiled or stretched; transparent where the picture is)
// with the memo's text over it; once the memo is active the editor shows instead. A picture with
// an address adds a link button to the title strip that opens it in the desktop's handler.
#pragma once

#include <QWidget>

#include <memory>

class QTextEdit;
class QToolButton;

namespace dm::background {
struct Picture;
}

namespace dm::memowindow {

class BackgroundLayer : public QWidget {
public:
    // Follows `editor` (its place, whether it is shown) and the activation of `memoWindow`.
    BackgroundLayer(QWidget* memoWindow, QTextEdit* editor);

    void setPicture(std::shared_ptr<const background::Picture> picture, int index);
    const background::Picture* picture() const { return m_picture.get(); }
    int index() const { return m_index; }
    // The link button, present when the picture has an address; its width is kept clear of the
    // title text.
    QToolButton* linkButton() const { return m_link; }
    bool linkShown() const;
    static constexpr int kLinkRoom = 16;
    // Shows or hides the layer and the link button as the memo now stands.
    void follow();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    QTextEdit* m_editor;
    QToolButton* m_link;
    std::shared_ptr<const background::Picture> m_picture;
    int m_index = -1;
};

} // namespace dm::memowindow
