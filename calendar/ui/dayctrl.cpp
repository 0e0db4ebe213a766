// SPDX-License-Identifier: MIT
#include "calendar/ui/dayctrl.h"

#include "calendar/ui/dayctrlcal.h"
#include "platform/qt/modalcounter.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

using dm::calendar::DayField;
using dm::calendar::Segment;
using dm::calendarui::PaintedPart;

namespace {

// Each of the three buttons is this many pixels wide. sizeHint adds 2 * kButtonWidth to the text
// area and paintEvent ends the edit frame that far from the right edge, so both must change
// together with layoutButtons.
constexpr int kButtonWidth = 14; // the spin button 28..14 pixels from the right edge, the drop button after it
// Space kept around the segments: segmentRect starts at kMargin + 1 and leaves kMargin above and
// below each segment, and sizeHint adds it on both sides.
constexpr int kMargin = 3;

// Converts the field's UTF-8 texts for drawing and for screen readers.
QString qs(const std::string& utf8) { return QString::fromStdString(utf8); }

// Left-to-right order of the segments. segmentRect lays them out in this order, mousePressEvent
// hit-tests them in it and paintEvent draws them in it; each of them skips the mark while it is
// hidden.
const Segment kSegments[] = {Segment::Mark, Segment::Year, Segment::Month, Segment::Day};

// Accessible name of each segment, used by part(); the empty fallback covers a value outside the
// four cases.
QString segmentName(Segment s) {
    switch (s) {
    case Segment::Mark: return QStringLiteral("음력/양력");
    case Segment::Year: return QStringLiteral("연도");
    case Segment::Month: return QStringLiteral("월");
    case Segment::Day: return QStringLiteral("일");
    }
    return {};
}

} // namespace

CDayCtrl::CDayCtrl(QWidget* parent) : QWidget(parent) {
    dm::calendarui::installPaintedPartsAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    // With the input method off, digits reach keyPressEvent as plain key presses, and typeDigit is
    // fed from there.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setAccessibleName(QStringLiteral("날짜"));
    setAccessibleDescription(QStringLiteral("Ctrl+아래 화살표로 달력을 엽니다"));

    // The buttons never take focus, so clicking them leaves the keyboard focus and any pending
    // digits with the field.
    auto makeButton = [this](Qt::ArrowType arrow, const QString& name) {
        auto* b = new QToolButton(this);
        b->setArrowType(arrow);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAccessibleName(name);
        b->setAutoRaise(false);
        return b;
    };
    m_spinUp = makeButton(Qt::UpArrow, QStringLiteral("하나 늘리기"));
    m_spinDown = makeButton(Qt::DownArrow, QStringLiteral("하나 줄이기"));
    m_drop = makeButton(Qt::DownArrow, QStringLiteral("달력 띄움"));
    // Auto-repeat makes a held spin button keep emitting clicked, so the segment steps once per
    // repeat.
    m_spinUp->setAutoRepeat(true);
    m_spinDown->setAutoRepeat(true);
    // Positions 51 and 49 are one step either side of 50, so spinTo steps the focused segment by
    // +1 or -1.
    connect(m_spinUp, &QToolButton::clicked, this, [this] { spinTo(51); });
    connect(m_spinDown, &QToolButton::clicked, this, [this] { spinTo(49); });
    connect(m_drop, &QToolButton::clicked, this, [this] {
        // The focus is taken with a mouse reason, which focusInEvent does not reset, so the
        // current segment stays focused while the calendar opens.
        setFocus(Qt::MouseFocusReason);
        toggleCalendar();
    });

    // The calendar popup is created once and only shown or hidden afterwards; every pick it
    // reports comes back through takeFromCalendar.
    m_calendar = new CDayCtrlCal(this);
    connect(m_calendar, &CDayCtrlCal::datePicked, this, &CDayCtrl::takeFromCalendar);
    // Places the buttons for the initial size; resizeEvent keeps them placed afterwards.
    layoutButtons();
}

CDayCtrl::~CDayCtrl() = default;

// ---- The date ----------------------------------------------------------------------------

void CDayCtrl::SetFont(const QFont& font) { setFont(font); }

// A nonzero lunar asks for the lunar display; notifications go out only when DayField reports that
// the value changed.
void CDayCtrl::SetDateValue(const DateValue& date, int lunar) {
    if (m_field.setDateValue(date, lunar != 0)) edited(true, false);
}

void CDayCtrl::GetDateValue(DateValue& date, int& lunar, int& leap) {
    // Pending digits are committed first and that commit is announced like any edit, so the caller
    // reads the value the user sees.
    if (m_field.endTyping()) edited(true, false);
    m_field.dateValue(date, lunar, leap);
}

int CDayCtrl::GetRealDateValue(const DateValue& date, int lunar, int& leap, int& y, int& m, int& d) {
    // leap is cleared up front so no stale flag is left behind; for an invalid date y, m and d
    // stay untouched and 0 is returned.
    leap = 0;
    if (!date.isValid()) return 0;
    y = date.year();
    m = date.month();
    d = date.day();
    // A solar request always returns 1 with the date's own numbers; a lunar one returns whatever
    // CCalendar::ConvertToLunar gives for them.
    return lunar ? CCalendar::ConvertToLunar(y, m, d, leap) : 1;
}

CDayCtrl::DateValue CDayCtrl::GetDate() {
    if (m_field.endTyping()) edited(true, false);
    return m_field.calendar().GetDate();
}

void CDayCtrl::GetDay(int& y, int& m, int& d) {
    int lunar = 0, leap = 0;
    // Forwards with throwaway lunar and leap flags.
    GetDay(y, m, d, lunar, leap);
}

void CDayCtrl::GetDay(int& y, int& m, int& d, int& lunar, int& leap) {
    if (m_field.endTyping()) edited(true, false);
    m_field.calendar().GetDate(y, m, d, lunar, leap);
}

// setToday's result decides whether anything is announced, so a field already showing today emits
// nothing.
void CDayCtrl::SetDayToday() { edited(m_field.setToday(), false); }

void CDayCtrl::EnableLunar(int on) {
    m_field.enableLunar(on != 0);
    // The layout is requested again because sizeHint is built from the field's segments.
    updateGeometry();
    update();
}

// Only stored in the field; nothing is redrawn or announced.
void CDayCtrl::EnableNoDay(int on) { m_field.enableNoDay(on != 0); }
// The same flag gates clearField, so turning the context menu off disables the Delete key as well.
void CDayCtrl::SetContextMenu(int on) { m_contextMenu = on != 0; }

void CDayCtrl::SetExtendMode(int on) {
    m_field.setExtendMode(on != 0);
    updateGeometry();
    update();
}

void CDayCtrl::SetStatus(int status) {
    // The status is set with a repaint but no notification.
    m_field.setStatus(status);
    update();
}

int CDayCtrl::ConvertToLunar() {
    // Already lunar counts as success, with no change and no signal.
    if (m_field.calendar().GetLunar()) return 1;
    // When the switch fails, 0 is returned and nothing is announced.
    if (!m_field.switchCalendar()) return 0;
    edited(true, false);
    return 1;
}

int CDayCtrl::GetDateText(std::string& cp949) {
    if (m_field.endTyping()) edited(true, false);
    cp949 = m_field.dateText();
    // An empty text stands for an empty field and is reported as 0.
    return cp949.empty() ? 0 : 1;
}

int CDayCtrl::SetDateText(const std::string& cp949) {
    // A rejected text leaves the field unchanged and sends no signals.
    if (!m_field.setDateText(cp949)) return 0;
    edited(true, false);
    return 1;
}

// ---- Editing -----------------------------------------------------------------------------

void CDayCtrl::edited(bool valueChanged, bool focusChanged) {
    // Repaints first, then tells screen readers, then emits changed before dateChanged; the part
    // index is taken from the focus as it is after the edit.
    update();
    const int index = segmentIndex(m_field.focus());
    if (focusChanged) dm::calendarui::announcePartFocus(this, index);
    if (valueChanged) dm::calendarui::announcePartValue(this, index, part(index).value);
    // changed covers value and focus moves alike, while dateChanged follows only value changes;
    // Tab to the next segment, for example, emits changed alone.
    if (valueChanged || focusChanged) emit changed();
    if (valueChanged) emit dateChanged();
}

void CDayCtrl::stepFocused(int n) { edited(m_field.step(n), false); }

void CDayCtrl::spinTo(int position) {
    // Position 50 is neutral: 53 steps the focused segment by +3 and 47 by -3.
    if (position != 50) stepFocused(position - 50);
}

void CDayCtrl::switchCalendar() { edited(m_field.switchCalendar(), false); }

void CDayCtrl::clearField() {
    // Nothing is cleared while the context menu is disabled, whether the Delete key or the menu
    // item asked.
    if (!m_contextMenu) return;
    edited(m_field.clear(), false);
}

void CDayCtrl::setSegmentFocus(Segment segment) {
    const bool typed = m_field.isTyping();
    // Typing is committed only when digits are pending, so a plain click on a segment reports no
    // value change.
    const bool valueChanged = typed && m_field.endTyping();
    // setFocus's result tells whether the focused segment actually moved, so clicking the already
    // focused segment announces no focus change.
    edited(valueChanged, m_field.setFocus(segment));
}

void CDayCtrl::leaveAtEdge(bool right) {
    // The popup is closed first so it is not left open once the field loses focus.
    closeCalendar();
    emit leftField(right ? kRightEdge : kLeftEdge);
    // focusAway is virtual: here the parent takes the focus, while the dialog form passes it to
    // the neighbouring control.
    focusAway(right);
}

// The direction is ignored; the parent widget, when there is one, takes the focus.
void CDayCtrl::focusAway(bool) {
    if (QWidget* p = parentWidget()) p->setFocus(Qt::OtherFocusReason);
}

void CDayCtrl::giveFocusToParent() {
    closeCalendar();
    if (m_field.endTyping()) edited(true, false);
    if (QWidget* p = parentWidget()) p->setFocus(Qt::OtherFocusReason);
}

void CDayCtrl::takeFromCalendar() {
    // The popup's date and status replace the field's, and the change is always announced, even
    // when the same day is picked again.
    m_field.setDate(m_calendar->date(), m_calendar->status());
    edited(true, false);
}

// ---- The calendar ------------------------------------------------------------------------

bool CDayCtrl::isCalendarOpen() const { return m_calendar->isVisible(); }

void CDayCtrl::openCalendar() {
    // Opening twice is a no-op, so a visible calendar keeps its own state.
    if (isCalendarOpen()) return;
    // Committing first lets the calendar start from the date the user sees.
    if (m_field.endTyping()) edited(true, false);
    m_calendar->setFont(font());
    // hasMark is passed as the lunar permission, so the calendar offers lunar switching only while
    // the field shows the mark.
    m_calendar->sync(m_field.calendar(), m_field.status(), m_field.hasMark(), m_field.noDayEnabled());
    // The anchor is the whole widget, buttons included, in global coordinates, because the popup
    // is a top-level window.
    m_calendar->popUpBelow(QRect(mapToGlobal(QPoint(0, 0)), size()));
}

void CDayCtrl::closeCalendar() {
    if (isCalendarOpen()) m_calendar->hide();
}

void CDayCtrl::toggleCalendar() {
    if (isCalendarOpen()) closeCalendar();
    else openCalendar();
}

QMenu* CDayCtrl::createContextMenu() {
    // The menu is parented to the field, but the caller is expected to delete it; contextMenuEvent
    // does so through a unique_ptr.
    auto* menu = new QMenu(this);
    // Status 0 means the field is empty.
    const bool empty = m_field.status() == 0;
    // Each item stores its id in its data and runs slot when triggered.
    auto add = [&](const char* text, int id, bool enabled, auto slot) {
        QAction* a = menu->addAction(QString::fromUtf8(text));
        a->setData(id);
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, slot);
    };
    // Clear is offered only for a non-empty field whose empty state is allowed.
    add("내용 삭제(&D)\tDel", kMenuClear, !empty && m_field.noDayEnabled(), [this] { clearField(); });
    add("달력 띄움(&C)\tCtrl +↓", kMenuCalendar, true, [this] { openCalendar(); });
    menu->addSeparator();
    // Conversion is enabled as DayField::canSwitchCalendar decides.
    add("음/양력 변환(&M)", kMenuConvert, m_field.canSwitchCalendar(), [this] { switchCalendar(); });
    return menu;
}

// ---- Keys --------------------------------------------------------------------------------

void CDayCtrl::keyPressEvent(QKeyEvent* e) {
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool alt = e->modifiers() & Qt::AltModifier;
    const int key = e->key();
    // Digits without Ctrl or Alt feed the focused segment and are always consumed. They repaint
    // and tell screen readers the new text, but changed and dateChanged wait until the typing is
    // committed.
    if (key >= Qt::Key_0 && key <= Qt::Key_9 && !ctrl && !alt) {
        if (m_field.typeDigit(key - Qt::Key_0)) {
            update();
            dm::calendarui::announcePartValue(this, segmentIndex(m_field.focus()), part(segmentIndex(m_field.focus())).value);
        }
        return;
    }
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool right = key == Qt::Key_Right;
        // Pending digits are committed before the move, so one announcement carries both the value
        // change and the focus move.
        const bool valueChanged = m_field.endTyping();
        const DayField::Move move = m_field.moveFocus(right, false);
        edited(valueChanged, move == DayField::Move::Moved);
        // Any result other than Moved means the focus was already at the first or last segment, so
        // the arrow leaves the field.
        if (move != DayField::Move::Moved) leaveAtEdge(right);
        return;
    }
    // Space and Plus step up by one, and Minus steps down by one.
    case Qt::Key_Space: stepFocused(1); return;
    case Qt::Key_Plus: stepFocused(1); return;
    case Qt::Key_Minus: stepFocused(-1); return;
    case Qt::Key_Delete: clearField(); return;
    case Qt::Key_Escape:
        // With no calendar open, Escape is ignored so the parent, such as a dialog, can handle it.
        if (isCalendarOpen()) closeCalendar();
        else e->ignore();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter is swallowed while the calendar is open.
        if (isCalendarOpen()) return;
        // Otherwise the typing is committed and announced before returnPressed, so listeners read
        // the final value.
        if (m_field.endTyping()) edited(true, false);
        emit returnPressed();
        return;
    case Qt::Key_Down:
    case Qt::Key_Up:
        // Ctrl+Down or Alt+Down opens or closes the calendar; any other Up or Down, Ctrl+Up
        // included, hands the focus to the parent.
        if (key == Qt::Key_Down && (ctrl || alt)) {
            toggleCalendar();
            return;
        }
        giveFocusToParent();
        return;
    // The field has no use for these keys, so they also pass the focus to the parent.
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: giveFocusToParent(); return;
    // Unhandled keys get QWidget's default handling.
    default: QWidget::keyPressEvent(e);
    }
}

// Returning true keeps the focus inside this widget, so Tab never reaches another control; the
// focus move is announced even when no digits were pending.
bool CDayCtrl::focusNextPrevChild(bool next) {
    // Tab and Shift+Tab go round the segments of the field.
    const bool valueChanged = m_field.endTyping();
    m_field.moveFocus(next, true);
    edited(valueChanged, true);
    return true;
}

void CDayCtrl::focusInEvent(QFocusEvent* e) {
    // Tab enters at the field's first segment and Shift+Tab at the day; clicks and other reasons
    // keep whichever segment was focused before.
    if (e->reason() == Qt::TabFocusReason) m_field.setFocus(m_field.firstSegment());
    else if (e->reason() == Qt::BacktabFocusReason) m_field.setFocus(Segment::Day);
    dm::calendarui::announcePartFocus(this, segmentIndex(m_field.focus()));
    update();
    QWidget::focusInEvent(e);
}

void CDayCtrl::focusOutEvent(QFocusEvent* e) {
    // Leaving the field (not for its own calendar) sets what was typed.
    if (e->reason() != Qt::PopupFocusReason && m_field.endTyping()) edited(true, false);
    update();
    QWidget::focusOutEvent(e);
}

// ---- Mouse -------------------------------------------------------------------------------

void CDayCtrl::mousePressEvent(QMouseEvent* e) {
    // Only the left button focuses the field and picks a segment.
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    // The focus comes first, with a mouse reason that focusInEvent leaves alone, and only then is
    // the clicked segment chosen; a click between segments just focuses the field.
    setFocus(Qt::MouseFocusReason);
    for (Segment s : kSegments)
        if (segmentRect(s).contains(e->position().toPoint())) {
            setSegmentFocus(s);
            return;
        }
}

void CDayCtrl::contextMenuEvent(QContextMenuEvent* e) {
    // With the menu off the event is ignored, so it goes on to the parent.
    if (!m_contextMenu) return e->ignore();
    closeCalendar();
    // The unique_ptr deletes the menu after exec returns, and the ModalScope is held for as long
    // as the menu runs.
    std::unique_ptr<QMenu> menu(createContextMenu());
    dm::qt::ModalScope modal;
    menu->exec(e->globalPos());
}

// ---- Drawing -----------------------------------------------------------------------------

QRect CDayCtrl::segmentRect(Segment segment) const {
    // A hidden mark gets an empty rectangle, which paintEvent skips and no click can hit.
    if (segment == Segment::Mark && !m_field.hasMark()) return {};
    const QFontMetrics fm = fontMetrics();
    const int gap = fm.horizontalAdvance(QLatin1Char(' '));
    int x = kMargin + 1;
    for (Segment s : kSegments) {
        if (s == Segment::Mark && !m_field.hasMark()) continue;
        // Wide enough for every text the segment can show.
        const QString widest = s == Segment::Mark    ? QStringLiteral("음")
                               : s == Segment::Year  ? QStringLiteral("0000년")
                               : s == Segment::Month ? QStringLiteral("윤00월")
                                                     : QStringLiteral("00일");
        // Each segment is as wide as its widest possible text plus 4 pixels, and a space's width
        // separates the segments. For example, with the mark hidden, "0000년" measuring 40 and a
        // space 4, the year spans x 4 to 47 and the month starts at 52.
        const int w = fm.horizontalAdvance(widest) + 4;
        // Every segment spans the height minus kMargin at the top and the bottom.
        if (s == segment) return QRect(x, kMargin, w, height() - 2 * kMargin);
        x += w + gap;
    }
    return {};
}

QSize CDayCtrl::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    const QRect day = const_cast<CDayCtrl*>(this)->segmentRect(Segment::Day);
    // The width is the day segment's right edge plus both margins and both buttons; a day ending
    // at x 150 gives 151 + 6 + 28 = 185. The height is the font's line plus margins, never below
    // 22.
    return QSize(day.right() + 1 + 2 * kMargin + 2 * kButtonWidth, std::max(fm.height() + 2 * kMargin + 2, 22));
}

// The minimum equals the hint, so layouts never squeeze the segments.
QSize CDayCtrl::minimumSizeHint() const { return sizeHint(); }

void CDayCtrl::resizeEvent(QResizeEvent*) { layoutButtons(); }

void CDayCtrl::layoutButtons() {
    const int h = height(), w = width();
    // The spin pair splits the height, and the lower button takes the odd pixel: 23 becomes 11 and
    // 12.
    m_spinUp->setGeometry(w - 2 * kButtonWidth, 0, kButtonWidth, h / 2);
    m_spinDown->setGeometry(w - 2 * kButtonWidth, h / 2, kButtonWidth, h - h / 2);
    m_drop->setGeometry(w - kButtonWidth, 0, kButtonWidth, h);
}

void CDayCtrl::changeEvent(QEvent* e) {
    if (e->type() == QEvent::FontChange) {
        // The calendar follows the field's font, and the new measures change sizeHint.
        m_calendar->setFont(font());
        updateGeometry();
        update();
    } else if (e->type() == QEvent::EnabledChange) {
        // Disabling the field closes an open calendar.
        if (!isEnabled()) closeCalendar();
        update();
    }
    QWidget::changeEvent(e);
}

void CDayCtrl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    // The edit frame stops where the spin buttons start.
    frame.rect = QRect(0, 0, width() - 2 * kButtonWidth, height());
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &p, this);

    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    for (Segment s : kSegments) {
        const QRect r = segmentRect(s);
        if (r.isEmpty()) continue;
        // The highlight shows only while the widget has focus, whereas part() reports the segment
        // as focused either way.
        const bool focused = hasFocus() && s == m_field.focus();
        if (focused) p.fillRect(r, palette().color(group, QPalette::Highlight));
        QColor ink = palette().color(group, focused ? QPalette::HighlightedText : QPalette::Text);
        // The mark is tinted red for lunar and blue for solar, but only when it is unfocused,
        // enabled and the field is non-empty.
        if (s == Segment::Mark && !focused && isEnabled() && m_field.status())
            ink = m_field.calendar().GetLunar() ? QColor(0xC0, 0x00, 0x00) : QColor(0x00, 0x00, 0xC0);
        p.setPen(ink);
        p.drawText(r, Qt::AlignCenter, qs(m_field.segmentText(s)));
    }
}

// ---- Screen readers ----------------------------------------------------------------------

int CDayCtrl::segmentIndex(Segment segment) const {
    // Subtracts 1 from the segment value when the mark is shown and 2 when it is not; part() adds
    // the same offsets back, so the two must stay in step.
    return m_field.hasMark() ? int(segment) - 1 : int(segment) - 2;
}

// Four parts with the mark, three without.
int CDayCtrl::partCount() const { return m_field.hasMark() ? 4 : 3; }

PaintedPart CDayCtrl::part(int index) const {
    const Segment s = Segment(m_field.hasMark() ? index + 1 : index + 2);
    PaintedPart p;
    p.rect = segmentRect(s);
    p.role = QAccessible::SpinBox;
    p.name = segmentName(s);
    p.value = qs(m_field.segmentText(s));
    // This follows the field's segment even while the widget lacks focus.
    p.focused = s == m_field.focus();
    p.description = s == Segment::Mark ? QStringLiteral("스페이스, + 또는 - 키로 음력과 양력을 바꿉니다")
                                       : QStringLiteral("숫자를 입력하거나 +, - 키로 바꿉니다");
    return p;
}

int CDayCtrl::focusedPart() const { return segmentIndex(m_field.focus()); }

// ---- The dialog form ---------------------------------------------------------------------

CDayDlgCtrl::CDayDlgCtrl(QWidget* parent) : CDayCtrl(parent) {}

void CDayDlgCtrl::EnableWindow(int enable) {
    // An unchanged state returns early, without a repaint.
    if (isEnabled() == (enable != 0)) return;
    setEnabled(enable != 0);
    update();
}

void CDayDlgCtrl::keyPressEvent(QKeyEvent* e) {
    // Despite the name, Alt counts as well as Ctrl.
    const bool ctrl = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    switch (e->key()) {
    // In the dialog form Up and Down change the focused segment instead of leaving the field.
    case Qt::Key_Up: stepFocused(1); return;
    case Qt::Key_Down:
        if (ctrl) toggleCalendar();
        else stepFocused(-1);
        return;
    case Qt::Key_Return:
    // Enter opens the calendar instead of emitting returnPressed.
    case Qt::Key_Enter: openCalendar(); return;
    case Qt::Key_Escape:
        // The dialog cancels (QDialog takes an Escape its controls leave).
        closeCalendar();
        e->ignore();
        return;
    // Other keys, such as digits and Left or Right, go through the base handling.
    default: CDayCtrl::keyPressEvent(e);
    }
}

bool CDayDlgCtrl::focusNextPrevChild(bool next) {
    auto& f = mutableField();
    const bool valueChanged = f.endTyping();
    // moveFocus is called without wrapping, so the edge is reported rather than cycled.
    const DayField::Move move = f.moveFocus(next, false);
    edited(valueChanged, move == DayField::Move::Moved);
    if (move == DayField::Move::Moved) return true;
    // At the first or last segment the calendar closes, and QWidget moves the focus to the
    // previous or next control in the chain.
    closeCalendar();
    return QWidget::focusNextPrevChild(next);
}

// leaveAtEdge calls this, so Left or Right at an edge moves to the neighbouring control as Tab
// would.
void CDayDlgCtrl::focusAway(bool forward) { QWidget::focusNextPrevChild(forward); }
