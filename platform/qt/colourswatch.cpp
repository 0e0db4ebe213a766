// SPDX-License-Identifier: MIT
#include "platform/qt/colourswatch.h"

#include <QMenu>
#include <QPainter>
#include <QWidgetAction>

namespace dm::qt {
namespace {

// Black or white, whichever reads better on `fill`.
QColor inkOn(const QColor& fill) { return qGray(fill.rgb()) > 140 ? Qt::black : Qt::white; }

} // namespace

// StrongFocus lets Tab and clicks give the swatch focus, which is what shows the dotted outline
// and lets Space press it.
ColourSwatch::ColourSwatch(const QColor& colour, const QString& label, QWidget* parent)
    : QAbstractButton(parent), m_colour(colour) {
    setText(label);
    setToolTip(label);
    setFocusPolicy(Qt::StrongFocus);
}

void ColourSwatch::setColour(const QColor& colour) {
    m_colour = colour;
    update();
}

// At least 64 pixels wide, otherwise the text width plus 24. For example, a 100-pixel label gives
// 124 by the font height plus 10.
QSize ColourSwatch::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    return {std::max(64, fm.horizontalAdvance(text()) + 24), fm.height() + 10};
}

void ColourSwatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The inset leaves room for the 3-pixel current frame and the dotted outline inside the
    // widget's rectangle.
    const QRect bar = rect().adjusted(2, 2, -3, -3);
    p.fillRect(bar, m_colour);
    // Pressing also draws the highlighted frame, as feedback before the click completes.
    const bool current = isChecked() || isDown();
    QPen frame(current ? palette().color(QPalette::Highlight) : palette().color(QPalette::Mid));
    frame.setWidth(current ? 3 : 1);
    p.setPen(frame);
    p.drawRect(bar);
    // Repainting on hover enter and leave needs Qt::WA_Hover, which addSwatchAction sets.
    if (hasFocus() || underMouse()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        // Shrinking by 1 keeps the outline's right and bottom edges inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    p.setPen(inkOn(m_colour));
    QFont f = font();
    f.setBold(isChecked());
    p.setFont(f);
    // The label follows the fill's brightness, so a light colour gets black text and a dark one
    // white.
    p.drawText(bar, Qt::AlignCenter, (isChecked() ? QStringLiteral("✓ ") : QString()) + text());
}

QWidgetAction* addSwatchAction(QMenu* menu, const QColor& colour, const QString& label, const QVariant& data,
                               bool checked) {
    // Parented to the menu, so the action and its swatch go away with the menu.
    auto* action = new QWidgetAction(menu);
    action->setText(label);
    action->setData(data);
    action->setCheckable(true);
    action->setChecked(checked);
    // Both the action and the swatch carry the checked state: the swatch draws it, and code
    // reading the action sees it.
    auto* swatch = new ColourSwatch(colour, label, menu);
    swatch->setCheckable(true);
    swatch->setChecked(checked);
    swatch->setAttribute(Qt::WA_Hover);
    swatch->setMinimumWidth(160);
    action->setDefaultWidget(swatch);
    // With the action as the context object, the connection ends when the action is destroyed.
    QObject::connect(swatch, &QAbstractButton::clicked, action, [action, menu] {
        // For a checkable action, trigger() toggles its checked state and then emits triggered,
        // which is what a normal menu item click does.
        action->trigger();
        // As a chosen item does: the whole chain of menus closes.
        for (QWidget* w = menu; w; w = w->parentWidget()) {
            auto* m = qobject_cast<QMenu*>(w);
            if (!m) break;
            m->close();
        }
    });
    menu->addAction(action);
    return action;
}

} // namespace dm::qt
