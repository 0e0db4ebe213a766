// SPDX-License-Identifier: MIT
// CDayCtrlCal: the day field's drop-down month calendar, a pop-up grid of 9 x 7 equal cells
// (heading and solar/lunar switch, weekday names, six weeks of days, and a bottom row with the
// year and month arrows, "오늘" and "X"). It keeps a date and status of its own, synced from the
// field when it opens; every change it makes is announced with datePicked(), on which the field
// takes date and status over. A click outside, a right click outside or Escape closes it.
#pragma once

#include "calendar/dayfield.h"
#include "calendar/ui/paintedparts.h"

#include <QWidget>

class CDayCtrlCal : public QWidget, public dm::calendarui::PaintedParts {
    Q_OBJECT
public:
    explicit CDayCtrlCal(QWidget* field);

    // Takes the field's date, status and options and refills the grid.
    void sync(const CCalendar& date, int status, bool lunarAllowed, bool noDayAllowed);
    const CCalendar& date() const { return m_date; }
    int status() const { return m_status; }
    const dm::calendar::DayGrid& grid() const { return m_grid; }
    QRect cellRect(int row, int column) const;
    QSize cellSize() const;
    // Shows the calendar below `fieldRect` (global coordinates), kept on the screen.
    void popUpBelow(const QRect& fieldRect);
    // What releasing the mouse button over a cell does.
    void actOn(int row, int column);

    // PaintedParts: the 63 cells.
    int partCount() const override;
    dm::calendarui::PaintedPart part(int index) const override;
    int focusedPart() const override;
    void pressPart(int index) override;

signals:
    void datePicked(); // a change made here: the field takes date and status

protected:
    QSize sizeHint() const override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void hideEvent(QHideEvent*) override;
    void changeEvent(QEvent*) override;

private:
    int cellAt(const QPoint& pos) const; // -1 outside the grid
    void refill();
    void stepDay(int days);
    void applyResult(dm::calendar::CellResult result);
    int currentDayCell() const;

    CCalendar m_date;
    int m_status = 1;
    bool m_lunarAllowed = true;
    bool m_noDayAllowed = false;
    dm::calendar::DayGrid m_grid;
    int m_pressedCell = -1; // highlighted while the left button is held over it
    bool m_pressInside = false;
};
