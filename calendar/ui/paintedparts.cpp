// SPDX-License-Identifier: MIT
#include "calendar/ui/paintedparts.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <vector>

namespace dm::calendarui {
namespace {

// Both accessible classes reach the widget's parts only through this cast, and the factory builds
// them only for widgets where it succeeds.
PaintedParts* partsOf(QWidget* w) { return dynamic_cast<PaintedParts*>(w); }

// One painted part as a leaf accessible object. It holds just the widget and the part's index and
// asks the widget for the part on every query, so it always reflects the widget's current state.
// object() is null because a part has no QObject of its own.
class PartAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    PartAccessible(QWidget* widget, int index) : m_widget(widget), m_index(index) {}

    // A part stays valid while the widget lives (the QPointer clears when the widget is destroyed)
    // and while its index is below the current count. If the parts shrink, higher indices turn
    // invalid instead of reading past the end.
    bool isValid() const override { return m_widget && m_index < partsOf(m_widget)->partCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_widget ? m_widget->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    // The parent is the widget's own accessible object, which the factory makes a
    // PartsWidgetAccessible.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_widget); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        const PaintedPart p = part();
        switch (t) {
        case QAccessible::Name: return p.name;
        case QAccessible::Description: return p.description;
        case QAccessible::Value: return p.value;
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    // Parts keep widget coordinates, but accessibility wants screen coordinates. Only the top-left
    // corner is mapped, and the size is kept as it is.
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect r = part().rect;
        return QRect(m_widget->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return isValid() ? part().role : QAccessible::NoRole; }
    // A part is focused only while the widget itself holds keyboard focus, so a part marked
    // focused in an unfocused widget is reported unfocused. Every role except StaticText is
    // focusable, and only Cell parts are selectable.
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const PaintedPart p = part();
        s.disabled = !m_widget->isEnabled();
        s.invisible = !m_widget->isVisible();
        s.focusable = p.role != QAccessible::StaticText;
        s.focused = p.focused && m_widget->hasFocus();
        s.selectable = p.role == QAccessible::Cell;
        s.selected = p.selected;
        return s;
    }
    // Only Button parts hand out the action interface, so screen readers are offered the press
    // action on buttons alone.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ActionInterface && isValid() && part().role == QAccessible::Button)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && isValid()) partsOf(m_widget)->pressPart(m_index);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    PaintedPart part() const { return partsOf(m_widget)->part(m_index); }

    QPointer<QWidget> m_widget;
    int m_index;
};

// Its children are the painted parts first (indices 0 to n-1), followed by the widget's real child
// widgets shifted by n. For example, with 63 parts, child 63 is the first child widget.
class PartsWidgetAccessible : public QAccessibleWidget {
public:
    explicit PartsWidgetAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Grouping) {}
    // Deletes the part interfaces this object registered; an id of 0 means that part was never
    // requested.
    ~PartsWidgetAccessible() override {
        for (QAccessible::Id id : m_ids)
            if (id) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return parts()->partCount() + QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override {
        const int n = parts()->partCount();
        if (index < 0) return nullptr;
        if (index >= n) return QAccessibleWidget::child(index - n);
        // Part interfaces are created on first request and cached by index. The id vector grows to
        // fit the index, with 0 marking a slot not yet created, which is why the vector is mutable
        // inside this const method.
        if (size_t(index) >= m_ids.size()) m_ids.resize(size_t(index) + 1, 0);
        QAccessible::Id& id = m_ids[size_t(index)];
        if (!id) id = QAccessible::registerAccessibleInterface(new PartAccessible(widget(), index));
        return QAccessible::accessibleInterface(id);
    }
    // A cached part is found by pointer; any other child is looked up among the widget's children
    // and moved past the n parts.
    int indexOfChild(const QAccessibleInterface* c) const override {
        for (size_t i = 0; i < m_ids.size(); ++i)
            if (m_ids[i] && QAccessible::accessibleInterface(m_ids[i]) == c) return int(i);
        const int base = QAccessibleWidget::indexOfChild(c);
        return base < 0 ? -1 : base + parts()->partCount();
    }
    QAccessibleInterface* focusChild() const override {
        const int f = parts()->focusedPart();
        // The focused part is reported only while the widget has focus; otherwise focus reporting
        // falls back to the child widgets.
        if (widget()->hasFocus() && f >= 0) return child(f);
        return QAccessibleWidget::focusChild();
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // The query comes in screen coordinates and is mapped into the widget. The first part
        // whose rect contains the point wins, and child widgets are tried only if no part does.
        const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < parts()->partCount(); ++i)
            if (parts()->part(i).rect.contains(local)) return child(i);
        return QAccessibleWidget::childAt(x, y);
    }

private:
    PaintedParts* parts() const { return partsOf(widget()); }
    mutable std::vector<QAccessible::Id> m_ids;
};

// Returning null for other objects lets Qt fall back to its other factories.
QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (w && partsOf(w)) return new PartsWidgetAccessible(w);
    return nullptr;
}

} // namespace

void installPaintedPartsAccessibility() {
    // The static local's initializer runs once, so repeated calls install the factory only one
    // time.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

void announcePartFocus(QWidget* widget, int index) {
    // Nothing is sent when no assistive technology is active or the index is negative
    // (focusedPart's "none"). The event's child index equals the part index because parts come
    // first among the children.
    if (!QAccessible::isActive() || index < 0) return;
    QAccessibleEvent event(widget, QAccessible::Focus);
    event.setChild(index);
    QAccessible::updateAccessibility(&event);
}

void announcePartValue(QWidget* widget, int index, const QString& value) {
    // Same rules as announcePartFocus, but announces a changed value for the part.
    if (!QAccessible::isActive() || index < 0) return;
    QAccessibleValueChangeEvent event(widget, value);
    event.setChild(index);
    QAccessible::updateAccessibility(&event);
}

} // namespace dm::calendarui
