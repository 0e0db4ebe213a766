// SPDX-License-Identifier: MIT
// A colour swatch a person picks at a glance: a bar filled with the colour and labelled with its
// name or number, framed when it is the current choice. Used for the memo colours in the memo
// window's menu and in the settings.
#pragma once

#include <QAbstractButton>
#include <QColor>

class QMenu;
class QWidgetAction;

namespace dm::qt {

class ColourSwatch : public QAbstractButton {
    Q_OBJECT
public:
    ColourSwatch(const QColor& colour, const QString& label, QWidget* parent = nullptr);
    QColor colour() const { return m_colour; }
    void setColour(const QColor& colour);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_colour;
};

// Adds a swatch to `menu` as a checkable action carrying `data`: clicking the swatch (or Space
// while it has the focus) triggers the action and closes the menu.
QWidgetAction* addSwatchAction(QMenu* menu, const QColor& colour, const QString& label, const QVariant& data,
                               bool checked);

} // namespace dm::qt
