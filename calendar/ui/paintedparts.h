// SPDX-License-Identifier: MIT
// Screen-reader access to the parts of a widget that are painted rather than child widgets (the
// segments of the day field, the cells of its calendar): each part appears as a child of the
// widget's accessible object with its own role, name, description and value.
#pragma once

#include <QAccessible>
#include <QRect>
#include <QString>

class QWidget;

namespace dm::calendarui {

struct PaintedPart {
    QRect rect; // widget coordinates
    QAccessible::Role role = QAccessible::StaticText;
    QString name, description, value;
    bool focused = false;
    bool selected = false;
};

// Implemented by a widget that paints its parts; the accessible object asks it each time, so
// the parts may change with the widget's state.
class PaintedParts {
public:
    virtual ~PaintedParts() = default;
    virtual int partCount() const = 0;
    virtual PaintedPart part(int index) const = 0;
    virtual int focusedPart() const { return -1; }
    // The part's default action (a button cell pressed by a screen reader).
    virtual void pressPart(int) {}
};

// Installs the accessible-object factory for widgets that implement PaintedParts (once).
void installPaintedPartsAccessibility();
// Tells assistive technology that the focus moved to `index`, or that its value changed.
void announcePartFocus(QWidget* widget, int index);
void announcePartValue(QWidget* widget, int index, const QString& value);

} // namespace dm::calendarui
