// SPDX-License-Identifier: MIT
// CDayCtrl: a date field that edits a solar or lunar date segment by segment (the mark "음"/"양",
// the year, the month with "윤" for a leap month, the day), with a spin button, a drop-down month
// calendar (CDayCtrlCal) and a context menu. CDayDlgCtrl is its form for dialogs, where Tab and
// the arrows pass the focus on to the other controls and Up and Down change the date.
//
// Notifications, with the codes Windows desktops send for them:
//   changed()       -1081  after every change of the value or of the focused segment
//   leftField(edge) -1084  the arrow keys left the field at its left (1) or right (3) edge
//   dateChanged()    2907  after every change of the shown value
//   returnPressed()  2902  Enter while no calendar is open (CDayCtrl)
#pragma once

#include "calendar/dayfield.h"
#include "calendar/ui/paintedparts.h"

#include <QWidget>

#include <string>

class QMenu;
class QToolButton;
class CDayCtrlCal;

class CDayCtrl : public QWidget, public dm::calendarui::PaintedParts {
    Q_OBJECT
public:
    using DateValue = dm::calendar::DateValue;
    using Segment = dm::calendar::Segment;

    static constexpr int kNotifyChanged = -1081, kNotifyLeftField = -1084;
    static constexpr int kCommandDateChanged = 2907, kCommandEnter = 2902;
    static constexpr int kLeftEdge = 1, kRightEdge = 3;
    // Context-menu item ids.
    static constexpr int kMenuClear = 3001, kMenuCalendar = 3002, kMenuConvert = 3003;

    explicit CDayCtrl(QWidget* parent = nullptr);
    ~CDayCtrl() override;

    // The font of the field and of its calendar; remeasures and redraws.
    void SetFont(const QFont& font);

    // The solar day `date`, shown as lunar when `lunar` is set.
    void SetDateValue(const DateValue& date, int lunar);
    // The solar day of the shown date, with its lunar and leap flags (ends any typing).
    void GetDateValue(DateValue& date, int& lunar, int& leap);
    // The numbers of `date`, converted to lunar when `lunar` is set; 0 when it does not convert.
    static int GetRealDateValue(const DateValue& date, int lunar, int& leap, int& y, int& m, int& d);
    // The calendar's date value (for a lunar date its numbers, as CCalendar::GetDate does).
    DateValue GetDate();
    // The shown numbers, after ending any typing.
    void GetDay(int& y, int& m, int& d);
    void GetDay(int& y, int& m, int& d, int& lunar, int& leap);
    void SetDayToday();

    void EnableLunar(int on);
    void EnableNoDay(int on);
    void SetContextMenu(int on);
    void SetExtendMode(int on);
    void SetStatus(int status);
    int GetStatus() const { return m_field.status(); }
    // Shows the date as lunar; 0 when it cannot be converted.
    int ConvertToLunar();
    // The date text in CP949 ("양2004년 03월 21일", "음2004년 윤02월 01일"); 0 and empty while empty.
    int GetDateText(std::string& cp949);
    // Takes such a text; 0 (nothing changed) for anything else.
    int SetDateText(const std::string& cp949);

    const dm::calendar::DayField& field() const { return m_field; }
    Segment focusedSegment() const { return m_field.focus(); }
    CDayCtrlCal* calendarPopup() const { return m_calendar; }
    bool isCalendarOpen() const;
    void openCalendar();
    void closeCalendar();
    // The context menu with its enabling (caller owns it).
    QMenu* createContextMenu();
    // The spin button's "position": every step away from 50 changes the focused segment by one.
    void spinTo(int position);
    // Where each segment is drawn (empty for the mark while it is not shown).
    QRect segmentRect(Segment segment) const;

    // PaintedParts: the segments.
    int partCount() const override;
    dm::calendarui::PaintedPart part(int index) const override;
    int focusedPart() const override;

signals:
    void changed();
    void leftField(int edge);
    void dateChanged();
    void returnPressed();

protected:
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void changeEvent(QEvent*) override;
    bool focusNextPrevChild(bool next) override;

    // Shared by both forms' key handling.
    void stepFocused(int n);
    void clearField();
    void toggleCalendar();
    // Left or Right past the last segment: tells the parent and gives the focus away.
    void leaveAtEdge(bool right);
    // Ends typing, closes the calendar and gives the focus to the parent window.
    void giveFocusToParent();
    void switchCalendar();
    // Repaints and sends the notifications for what changed.
    void edited(bool valueChanged, bool focusChanged);
    dm::calendar::DayField& mutableField() { return m_field; }
    // How the focus leaves at an edge; the dialog form passes it to the neighbouring control.
    virtual void focusAway(bool forward);

private:
    void takeFromCalendar();
    void layoutButtons();
    int segmentIndex(Segment segment) const;
    void setSegmentFocus(Segment segment);

    dm::calendar::DayField m_field;
    bool m_contextMenu = true;
    CDayCtrlCal* m_calendar = nullptr;
    QToolButton* m_spinUp = nullptr;
    QToolButton* m_spinDown = nullptr;
    QToolButton* m_drop = nullptr;
};

// The form used in dialogs.
class CDayDlgCtrl : public CDayCtrl {
    Q_OBJECT
public:
    explicit CDayDlgCtrl(QWidget* parent = nullptr);
    // Enables or disables the field, redrawing when the state changed.
    void EnableWindow(int enable);

protected:
    void keyPressEvent(QKeyEvent*) override;
    bool focusNextPrevChild(bool next) override;
    void focusAway(bool forward) override;
};
