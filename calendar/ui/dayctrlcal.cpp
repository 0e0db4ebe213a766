// SPDX-License-Identifier: MIT
#include "calendar/ui/dayctrlcal.h"

#include "platform/prompter.h"
#include "platform/qt/modalcounter.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

using dm::calendar::CellResult;
using dm::calendar::CellType;
using dm::calendar::DayGrid;
using dm::calendar::GridCell;
using dm::calendarui::PaintedPart;

namespace {

// The number of cells in the grid; indices run row by row from 0 to kCellCount - 1.
constexpr int kCellCount = DayGrid::kRows * DayGrid::kColumns;

QString qs(const std::string& utf8) { return QString::fromStdString(utf8); }

// Every type other than labels and day cells is a clickable button, which paintEvent frames.
bool isButton(CellType t) { return t != CellType::Label && t != CellType::Day; }

// Cells of one item drawn as one: the heading, "오늘".
bool joinsLeft(const DayGrid& g, int row, int column) {
    // Cells in column 0, in row 1 and in the day rows 2 to 7 never merge. Elsewhere a cell joins
    // its left neighbour when both have the same type and the same non-empty text, so empty cells
    // stay separate.
    if (column == 0 || row == 1 || (row >= 2 && row <= 7)) return false;
    const GridCell& a = g.at(row, column - 1);
    const GridCell& b = g.at(row, column);
    return a.type == b.type && a.text == b.text && !b.text.empty();
}

} // namespace

// Qt::Popup makes this a top-level popup window over the field; mouse tracking lets mouseMoveEvent
// run, though it acts only while the left button is held.
CDayCtrlCal::CDayCtrlCal(QWidget* field) : QWidget(field, Qt::Popup) {
    dm::calendarui::installPaintedPartsAccessibility();
    setAccessibleName(QStringLiteral("달력"));
    setAccessibleDescription(
        QStringLiteral("화살표로 날짜를, Page Up/Down으로 달을, Ctrl+Page Up/Down으로 해를 옮깁니다. Enter로 닫습니다"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // The grid is built here from the default date and rebuilt on every sync.
    refill();
}

void CDayCtrlCal::sync(const CCalendar& date, int status, bool lunarAllowed, bool noDayAllowed) {
    m_date = date;
    m_status = status;
    m_lunarAllowed = lunarAllowed;
    m_noDayAllowed = noDayAllowed;
    // All state is replaced by the field's before the rebuild.
    refill();
}

void CDayCtrlCal::refill() {
    // Any change to m_date or to the flags must be followed by refill, because painting,
    // hit-testing and screen readers read only m_grid.
    m_grid = dm::calendar::makeDayGrid(m_date, m_lunarAllowed, m_noDayAllowed);
    update();
}

QSize CDayCtrlCal::cellSize() const {
    // The width fits the wider of "30" and "음" plus 12 pixels; the height is one and a half lines
    // plus 4, so a 16-pixel line gives 28.
    const QFontMetrics fm = fontMetrics();
    // Tall enough for the heading's two lines (the second in a smaller font).
    return QSize(std::max(fm.horizontalAdvance(QStringLiteral("30")), fm.horizontalAdvance(QStringLiteral("음"))) + 12,
                 fm.height() * 3 / 2 + 4);
}

QSize CDayCtrlCal::sizeHint() const {
    const QSize c = cellSize();
    // One pixel of border surrounds the cells on each side.
    return QSize(c.width() * DayGrid::kColumns + 2, c.height() * DayGrid::kRows + 2);
}

QRect CDayCtrlCal::cellRect(int row, int column) const {
    const QSize c = cellSize();
    // Cells start at 1,1, inside the border.
    return QRect(1 + column * c.width(), 1 + row * c.height(), c.width(), c.height());
}

int CDayCtrlCal::cellAt(const QPoint& pos) const {
    const QSize c = cellSize();
    // Points on the top or left border give -1.
    if (pos.x() < 1 || pos.y() < 1) return -1;
    // With 30 by 28 cells the point (62, 60) falls in column 2, row 2, giving index 2 * kColumns +
    // 2; points past the last row or column also give -1.
    const int column = (pos.x() - 1) / c.width(), row = (pos.y() - 1) / c.height();
    if (column >= DayGrid::kColumns || row >= DayGrid::kRows) return -1;
    return row * DayGrid::kColumns + column;
}

void CDayCtrlCal::popUpBelow(const QRect& fieldRect) {
    // The popup is sized before it is placed, so the flip and the clamp use its final height and
    // width.
    resize(sizeHint());
    QPoint at = fieldRect.bottomLeft() + QPoint(0, 1);
    if (const QScreen* s = QGuiApplication::screenAt(fieldRect.center())) {
        const QRect area = s->availableGeometry();
        // When the popup would pass the bottom of the screen's available area, it opens above the
        // field instead.
        if (at.y() + height() > area.bottom()) at.setY(fieldRect.top() - height());
        // x is clamped onto the screen; the max keeps the range valid when the popup is wider than
        // the area.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
    }
    move(at);
    // Any pressed cell left from before is cleared.
    m_pressedCell = -1;
    show();
    // PopupFocusReason lets the field's focusOutEvent keep its pending digits.
    setFocus(Qt::PopupFocusReason);
}

void CDayCtrlCal::changeEvent(QEvent* e) {
    if (e->type() == QEvent::FontChange) {
        // The size follows the font, because cellSize is measured from it.
        resize(sizeHint());
        update();
    }
    QWidget::changeEvent(e);
}

void CDayCtrlCal::hideEvent(QHideEvent* e) {
    // The press state is cleared so that a drag cut short by hiding leaves no highlighted cell for
    // next time.
    m_pressedCell = -1;
    m_pressInside = false;
    QWidget::hideEvent(e);
}

// ---- Acting on cells ---------------------------------------------------------------------

void CDayCtrlCal::applyResult(CellResult result) {
    switch (result) {
    case CellResult::None: return;
    case CellResult::NotConvertible: {
        // The warning is shown inside a ModalScope, and the date stays as it was.
        dm::qt::ModalScope modal;
        dm::showMessage(dm::calendar::kNotConvertibleText, dm::PromptIcon::Warning);
        return;
    }
    case CellResult::Changed:
    case CellResult::ChangedClose:
        // The grid is rebuilt before datePicked, so the field and the repaint see the new date;
        // ChangedClose also hides the popup afterwards.
        refill();
        emit datePicked();
        if (result == CellResult::ChangedClose) hide();
        return;
    }
}

void CDayCtrlCal::actOn(int row, int column) {
    if (row < 0 || row >= DayGrid::kRows || column < 0 || column >= DayGrid::kColumns) return;
    // The cell is copied by value before actOnCell works on the date.
    const GridCell cell = m_grid.at(row, column);
    // actOnCell gets the date and the status, and its result decides between a message, a rebuild
    // with notification, or also closing.
    applyResult(dm::calendar::actOnCell(m_date, m_status, cell));
}

void CDayCtrlCal::stepDay(int days) {
    m_date.ChangeDay(days);
    // Any keyboard move makes the date non-empty (status 1); the field is told at once while the
    // popup stays open.
    m_status = 1;
    refill();
    emit datePicked();
}

// Only the day rows 2 to 7 are searched; the first cell numbered with the current day wins, and -1
// means none.
int CDayCtrlCal::currentDayCell() const {
    for (int i = 2 * DayGrid::kColumns; i < 8 * DayGrid::kColumns; ++i)
        if (m_grid.cells[size_t(i)].number == m_date.GetDay()) return i;
    return -1;
}

// ---- Mouse and keys ----------------------------------------------------------------------

void CDayCtrlCal::mousePressEvent(QMouseEvent* e) {
    const int cell = cellAt(e->position().toPoint());
    // A popup also receives presses outside its rectangle, and any button pressed there closes it.
    if (!rect().contains(e->position().toPoint())) {
        hide(); // a click outside, left or right
        return;
    }
    // Only the left button starts a press.
    if (e->button() == Qt::LeftButton) {
        m_pressInside = true;
        m_pressedCell = cell;
        update();
    }
}

void CDayCtrlCal::mouseMoveEvent(QMouseEvent* e) {
    // With the left button held, the highlight follows the pointer to the cell under it, or to
    // none off the grid.
    if (!(e->buttons() & Qt::LeftButton)) return;
    const int cell = cellAt(e->position().toPoint());
    if (m_pressInside && cell != m_pressedCell) {
        m_pressedCell = cell;
        update();
    }
}

void CDayCtrlCal::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const int cell = cellAt(e->position().toPoint());
    // The press state is cleared before acting, because actOn may hide the popup or rebuild the
    // grid.
    const bool pressedHere = m_pressInside;
    m_pressInside = false;
    m_pressedCell = -1;
    update();
    // A release without a press that began inside, or off the grid, does nothing; releasing over a
    // different cell than the pressed one acts on the release cell.
    if (!pressedHere || cell < 0) return;
    actOn(cell / DayGrid::kColumns, cell % DayGrid::kColumns);
}

void CDayCtrlCal::keyPressEvent(QKeyEvent* e) {
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    // Presses the first cell of the given type, as a click would; when the grid has no such cell
    // the key does nothing.
    auto actOnType = [this](CellType type) {
        for (int i = 0; i < kCellCount; ++i)
            if (m_grid.cells[size_t(i)].type == type) return actOn(i / DayGrid::kColumns, i % DayGrid::kColumns);
    };
    switch (e->key()) {
    case Qt::Key_Escape: hide(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: {
        // Enter and Space accept the shown date, which makes even an empty field non-empty, and
        // then close.
        m_status = 1;
        emit datePicked();
        hide();
        return;
    }
    // The arrows move one day or one week, and the field is told at once.
    case Qt::Key_Left: stepDay(-1); return;
    case Qt::Key_Right: stepDay(1); return;
    case Qt::Key_Up: stepDay(-7); return;
    // Ctrl+Down or Alt+Down closes the popup, mirroring the field's toggle.
    case Qt::Key_Down:
        if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) hide();
        else stepDay(7);
        return;
    // Page keys move a month, or a year with Ctrl, through the grid's own buttons.
    case Qt::Key_PageUp: actOnType(ctrl ? CellType::PrevYear : CellType::PrevMonth); return;
    case Qt::Key_PageDown: actOnType(ctrl ? CellType::NextYear : CellType::NextMonth); return;
    // Home and Delete press the today and clear buttons.
    case Qt::Key_Home: actOnType(CellType::Today); return;
    case Qt::Key_Delete: actOnType(CellType::Clear); return;
    default: QWidget::keyPressEvent(e);
    }
}

// ---- Drawing -----------------------------------------------------------------------------

void CDayCtrlCal::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Base));
    p.setPen(pal.color(QPalette::Mid));
    // A Mid-coloured border one pixel wide frames the Base fill.
    p.drawRect(rect().adjusted(0, 0, -1, -1));

    const QFont normal = font();
    QFont bold = normal;
    bold.setBold(true);
    QFont small = normal;
    // The subheading font is 80 percent of the normal font, at least 6 points, or at least 8
    // pixels when the font is sized in pixels.
    if (normal.pointSizeF() > 0) small.setPointSizeF(std::max(6.0, normal.pointSizeF() * 0.8));
    else small.setPixelSize(std::max(8, normal.pixelSize() * 4 / 5));
    // The day number of the current date when it falls in the shown year, month and leap flag,
    // otherwise 0, which no numbered day cell matches.
    const int today = [this] {
        CCalendar t = m_date;
        t.SetToday();
        return t.GetYear() == m_date.GetYear() && t.GetMonth() == m_date.GetMonth() && t.GetYoon() == m_date.GetYoon()
                   ? t.GetDay()
                   : 0;
    }();

    for (int row = 0; row < DayGrid::kRows; ++row) {
        for (int column = 0; column < DayGrid::kColumns; ++column) {
            // A cell merged into its left neighbour was already painted with it.
            if (joinsLeft(m_grid, row, column)) continue;
            const GridCell& cell = m_grid.at(row, column);
            QRect r = cellRect(row, column);
            // span counts the merged neighbours, so a heading over five equal cells is drawn once
            // at five cell widths.
            int span = 1;
            while (column + span < DayGrid::kColumns && joinsLeft(m_grid, row, column + span)) ++span;
            r.setWidth(r.width() * span);
            const int index = row * DayGrid::kColumns + column;

            // Rows 0, 1 and 8 get a button-coloured background.
            if (row == 0 || row == 1 || row == 8) p.fillRect(r, pal.color(QPalette::Button));
            // The current day is highlighted only while the status is nonzero, so an empty field
            // shows no selection.
            const bool selected = cell.type == CellType::Day && cell.number != 0 && cell.number == m_date.GetDay() && m_status;
            if (selected) p.fillRect(r.adjusted(1, 1, -1, -1), pal.color(QPalette::Highlight));
            // The pressed highlight skips labels and blank day cells.
            if (index == m_pressedCell && cell.type != CellType::Label && !(cell.type == CellType::Day && !cell.number))
                p.fillRect(r.adjusted(1, 1, -1, -1), pal.color(QPalette::Dark));
            if (cell.type == CellType::Day && cell.number != 0 && cell.number == today) {
                p.setPen(QColor(0xC0, 0x00, 0x00));
                p.drawRect(r.adjusted(1, 1, -2, -2));
            }
            if (isButton(cell.type)) {
                p.setPen(pal.color(QPalette::Mid));
                p.drawRect(r.adjusted(1, 1, -2, -2));
            }

            QColor ink = pal.color(selected ? QPalette::HighlightedText : QPalette::Text);
            if (!selected && (row >= 1 && row <= 7) && column == 0) ink = QColor(0xC0, 0x00, 0x00); // Sundays
            if (!selected && (row >= 1 && row <= 7) && column == 6) ink = QColor(0x00, 0x00, 0xC0); // Saturdays
            p.setPen(ink);
            if (row == 0 && cell.type == CellType::Label) {
                // The heading, and the same month in the other calendar below it.
                const QRect top(r.left(), r.top() + 1, r.width(), r.height() * 11 / 20);
                // The heading line takes 11/20 of the height (15 of 28 pixels) and the subheading
                // the rest; with no subheading the heading is centred in the whole cell.
                const QRect bottom(r.left(), top.bottom() + 1, r.width(), r.bottom() - top.bottom() - 1);
                p.setFont(bold);
                p.drawText(m_grid.subheading.empty() ? r : top, Qt::AlignCenter, qs(m_grid.heading));
                p.setFont(small);
                p.drawText(bottom, Qt::AlignCenter, qs(m_grid.subheading));
                p.setFont(normal);
            } else {
                // The calendar switch button is drawn bold.
                p.setFont(cell.type == CellType::Switch ? bold : normal);
                p.drawText(r, Qt::AlignCenter, qs(cell.text));
            }
        }
    }
}

// ---- Screen readers ----------------------------------------------------------------------

int CDayCtrlCal::partCount() const { return kCellCount; }

PaintedPart CDayCtrlCal::part(int index) const {
    PaintedPart p;
    // Indices outside the grid give an empty part.
    if (index < 0 || index >= kCellCount) return p;
    const GridCell& cell = m_grid.cells[size_t(index)];
    const int row = index / DayGrid::kColumns, column = index % DayGrid::kColumns;
    p.rect = cellRect(row, column);
    p.name = qs(cell.text);
    switch (cell.type) {
    case CellType::Label:
        // The heading row reads as the heading plus the subheading, and trimmed drops the space
        // when the subheading is empty.
        if (row == 0) p.name = qs(m_grid.heading + " " + m_grid.subheading).trimmed();
        break;
    case CellType::Day:
        // Blank day cells are static text; numbered ones are cells named after the heading and
        // their day.
        p.role = cell.number ? QAccessible::Cell : QAccessible::StaticText;
        if (cell.number) {
            p.name = QStringLiteral("%1 %2일").arg(qs(m_grid.heading)).arg(cell.number);
            // Unlike paintEvent, selection here ignores the status, so the current day is reported
            // even for an empty field.
            p.selected = cell.number == m_date.GetDay();
            p.focused = p.selected;
        }
        break;
    case CellType::PrevYear: p.role = QAccessible::Button; p.name = QStringLiteral("이전 해"); break;
    case CellType::PrevMonth: p.role = QAccessible::Button; p.name = QStringLiteral("이전 달"); break;
    case CellType::NextMonth: p.role = QAccessible::Button; p.name = QStringLiteral("다음 달"); break;
    case CellType::NextYear: p.role = QAccessible::Button; p.name = QStringLiteral("다음 해"); break;
    // The today button keeps its own text as its name.
    case CellType::Today: p.role = QAccessible::Button; break;
    case CellType::Clear: p.role = QAccessible::Button; p.name = QStringLiteral("날짜 지우기"); break;
    case CellType::Switch:
        p.role = QAccessible::Button;
        // The description tells which way the switch goes from the current calendar.
        p.description = m_date.GetLunar() ? QStringLiteral("양력으로 바꿉니다") : QStringLiteral("음력으로 바꿉니다");
        break;
    }
    return p;
}

// The current day's cell, or -1 when the grid has none.
int CDayCtrlCal::focusedPart() const { return currentDayCell(); }

void CDayCtrlCal::pressPart(int index) {
    // Acts on the cell as a click would; indices out of range are ignored.
    if (index >= 0 && index < kCellCount) actOn(index / DayGrid::kColumns, index % DayGrid::kColumns);
}
