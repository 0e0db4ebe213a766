// SPDX-License-Identifier: MIT
#include "pocket/icons.h"

#include <QPainter>
#include <QPainterPath>

namespace dm::pocket {
namespace {

// The dark colour used for outlines, text, the menu bars, the pen-width lines and the pen sample.
const QColor kInk(0x30, 0x30, 0x30);
const QColor kNote(0xFF, 0xF2, 0x8C);
const QColor kBlue(0x2A, 0x6E, 0xC8);

// Fills a closed triangle in the 16×16 grid: with `right` the tip is at (12, 8), otherwise it is
// at (4, 8), and the base is at x 5 or 11.
void arrow(QPainter& p, bool right) {
    QPainterPath path;
    if (right) {
        path.moveTo(5, 3);
        path.lineTo(12, 8);
        path.lineTo(5, 13);
    } else {
        path.moveTo(11, 3);
        path.lineTo(4, 8);
        path.lineTo(11, 13);
    }
    path.closeSubpath();
    p.fillPath(path, kBlue);
}

// Outlines `r` with a 0.8-wide ink pen and fills it with `fill`; the icons use it for paper-like
// shapes. The half-pixel corners such as (1.5, 1.5) put the thin outline on pixel centres.
void note(QPainter& p, const QRectF& r, const QColor& fill) {
    p.setPen(QPen(kInk, 0.8));
    p.setBrush(fill);
    p.drawRect(r);
}

// Draws a single letter centred in the whole 16×16 cell, so each glyph keeps the same middle
// whatever its width. Pixel size 13 leaves a small margin at the 16-pixel base size.
void letter(QPainter& p, const QString& text, bool bold, bool italic, bool underline) {
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(13);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    p.setFont(font);
    p.setPen(kInk);
    p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, text);
}

// Draws one cubic curve from (2, 12) to (14, 4) with round caps, over the white note for the
// drawing pictures.
void squiggle(QPainter& p, const QColor& colour, qreal width) {
    QPainterPath path(QPointF(2, 12));
    path.cubicTo(5, 2, 8, 15, 14, 4);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// The curve and head are drawn pointing left; for `forward` the painter is mirrored about x = 8
// (shift by 16, then flip x), so a point at x 4 lands at x 12. save() and restore() keep that
// mirror from reaching later drawing.
void curvedArrow(QPainter& p, bool forward) {
    p.save();
    if (forward) {
        p.translate(16, 0);
        p.scale(-1, 1);
    }
    p.setPen(QPen(kBlue, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath path(QPointF(13, 12));
    path.cubicTo(13, 4, 6, 3, 4, 8);
    p.drawPath(path);
    QPainterPath head;
    head.moveTo(1.5, 5);
    head.lineTo(4.5, 10.5);
    head.lineTo(7.5, 6.5);
    head.closeSubpath();
    p.fillPath(head, kBlue);
    p.restore();
}

// Draws the picture on a 16×16 grid.
void draw(QPainter& p, Picture which) {
    // Every Picture value has a case below, so each picture paints something.
    p.setRenderHint(QPainter::Antialiasing);
    switch (which) {
    case Picture::Menu:
        p.setPen(Qt::NoPen);
        // Three 2-pixel bars at y 3, 7 and 11.
        for (int y : {3, 7, 11}) p.fillRect(QRectF(2, y, 12, 2), kInk);
        break;
    case Picture::NewDrawing:
    // The "new" command and the memo kind share one picture, so the toolbar button matches the row
    // icon in the memo list.
    case Picture::DrawingMemo:
        note(p, QRectF(1.5, 1.5, 13, 13), Qt::white);
        squiggle(p, QColor(0xD0, 0x30, 0x30), 1.6);
        break;
    case Picture::NewMemo:
    case Picture::TextMemo:
        note(p, QRectF(1.5, 1.5, 13, 13), kNote);
        p.setPen(QPen(kInk, 1));
        for (qreal y : {5.0, 8.0, 11.0}) p.drawLine(QPointF(4, y), QPointF(12, y));
        break;
    case Picture::Background:
        // Four 6×6 squares in a 2×2 grid: i % 2 picks the column and i / 2 the row, so i = 3 sits
        // at (8, 8).
        for (int i = 0; i < 4; ++i) {
            static const QColor colours[] = {QColor(0xFF, 0xFF, 0x99), QColor(0xFF, 0x99, 0xFF), QColor(0x99, 0xFF, 0xFF),
                                             QColor(0x99, 0xFF, 0x99)};
            p.fillRect(QRectF(2 + (i % 2) * 6, 2 + (i / 2) * 6, 6, 6), colours[i]);
        }
        p.setPen(QPen(kInk, 0.8));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(2, 2, 12, 12));
        break;
    case Picture::Previous: arrow(p, false); break;
    case Picture::Next: arrow(p, true); break;
    case Picture::EditToolbar:
        p.setPen(QPen(kInk, 0.8));
        p.setBrush(QColor(0xE8, 0xE8, 0xE8));
        p.drawRect(QRectF(1.5, 9.5, 13, 5));
        p.setPen(QPen(kBlue, 1.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 7), QPointF(12, 1.5));
        break;
    case Picture::ReadOnly:
        p.setPen(QPen(kInk, 1.4));
        p.setBrush(Qt::NoBrush);
        // Qt gives arc angles in sixteenths of a degree, so 180 * 16 is the upper half of the
        // ellipse: the shackle above the lock body.
        p.drawArc(QRectF(5, 1.5, 6, 8), 0, 180 * 16);
        p.drawLine(QPointF(5, 5.5), QPointF(5, 7));
        p.drawLine(QPointF(11, 5.5), QPointF(11, 7));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xC8, 0x96, 0x2A));
        p.drawRoundedRect(QRectF(3, 7, 10, 8), 1.5, 1.5);
        break;
    case Picture::PenWidth:
        p.setPen(Qt::NoPen);
        // Bars 1, 2 and 3 pixels thick, starting at y 3, 7.5 and 12.
        for (int i = 0; i < 3; ++i) p.fillRect(QRectF(2, 3 + i * 4.5, 12, 1 + i), kInk);
        break;
    case Picture::PenColour:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE0, 0x30, 0x30));
        p.drawEllipse(QRectF(1.5, 1.5, 7, 7));
        p.setBrush(QColor(0x30, 0xA0, 0x30));
        p.drawEllipse(QRectF(7.5, 1.5, 7, 7));
        p.setBrush(QColor(0x30, 0x60, 0xE0));
        p.drawEllipse(QRectF(4.5, 7.5, 7, 7));
        break;
    case Picture::ClearAll:
        note(p, QRectF(1.5, 1.5, 13, 13), Qt::white);
        p.setPen(QPen(QColor(0xD0, 0x20, 0x20), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
        p.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
        break;
    case Picture::UndoStroke: curvedArrow(p, false); break;
    case Picture::RedoStroke: curvedArrow(p, true); break;
    case Picture::Bold: letter(p, QStringLiteral("B"), true, false, false); break;
    case Picture::Italic: letter(p, QStringLiteral("I"), false, true, false); break;
    case Picture::Underline: letter(p, QStringLiteral("U"), false, false, true); break;
    case Picture::Cut:
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(2, 10, 4, 4));
        p.drawEllipse(QRectF(10, 10, 4, 4));
        p.drawLine(QPointF(5.5, 10.5), QPointF(11, 2));
        p.drawLine(QPointF(10.5, 10.5), QPointF(5, 2));
        break;
    case Picture::Copy:
        note(p, QRectF(1.5, 1.5, 9, 10), Qt::white);
        note(p, QRectF(5.5, 4.5, 9, 10), Qt::white);
        break;
    case Picture::Paste:
        note(p, QRectF(2.5, 2.5, 11, 12), QColor(0xC8, 0x96, 0x2A));
        note(p, QRectF(5.5, 6.5, 8, 8), Qt::white);
        p.fillRect(QRectF(5.5, 1, 5, 3), kInk);
        break;
    case Picture::Zoom:
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(2, 2, 8, 8));
        p.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
        break;
    }
}

} // namespace

// A new QPixmap has undefined contents, so it is cleared to transparent first. The painter is
// scaled by size / 16 so draw() can use its 16×16 grid at any size; size 32 gives scale 2.
QPixmap picture(Picture which, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.scale(size / 16.0, size / 16.0);
    draw(painter, which);
    return pixmap;
}

// Two sizes in one QIcon, so Qt can pick the 32-pixel one where the toolbar is drawn at twice the
// density.
QIcon icon(Picture which) {
    QIcon out;
    out.addPixmap(picture(which, 16));
    out.addPixmap(picture(which, 32));
    return out;
}

QIcon swatch(const QColor& colour, int width, int height) {
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.setBrush(colour);
    // The rectangle ends at width - 1 and height - 1 so that its right and bottom border pixels
    // fall inside the pixmap; 24×14 gives a border over pixels 0..23 and 0..13.
    painter.drawRect(0, 0, width - 1, height - 1);
    return QIcon(pixmap);
}

QIcon penSample(int width) {
    QPixmap pixmap(32, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // A bar `width` pixels tall, centred on y 6 of the 12-pixel sample; width 3 covers rows 5 to
    // 7.
    painter.fillRect(QRect(2, 6 - width / 2, 28, width), kInk);
    return QIcon(pixmap);
}

} // namespace dm::pocket
