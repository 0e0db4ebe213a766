// SPDX-License-Identifier: MIT
#include "shell/formatbar/formatbar.h"

#include "platform/qt/colourswatch.h"
#include "platform/qt/modalcounter.h"
#include "shell/memowindow/memowindow.h"
#include "shell/memowindow/textformat.h"

#include <QActionGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSignalBlocker>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace dm::formatbar {

// The handle at the bar's left end: dragging it moves the bar, and a docked bar floats.
class Grip : public QWidget {
public:
    // Parented to the bar, so it is drawn inside it and deleted with it. The 8-pixel width leaves
    // room for the two dot columns drawn at x 2 and x 5.
    explicit Grip(FormatBar& bar) : QWidget(&bar), m_bar(bar) {
        setFixedWidth(8);
        setCursor(Qt::SizeAllCursor);
        setToolTip(QStringLiteral("끌어서 옮기기"));
    }

protected:
    // Draws two columns of dots 3 pixels apart, with a 4-pixel margin at top and bottom. On a
    // 20-pixel-high grip the dots sit at y 4, 7, 10 and 13.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::Mid));
        for (int y = 4; y < height() - 4; y += 3) {
            p.drawPoint(2, y);
            p.drawPoint(5, y);
        }
    }
    // Only the left button starts a drag. The global position lets the bar work out the offset
    // between the pointer and its own top-left corner.
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) m_bar.beginDrag(e->globalPosition().toPoint());
    }
    // Forwarded on every move while the left button is held. dragTo ignores these moves when the
    // window system is moving the bar.
    void mouseMoveEvent(QMouseEvent* e) override {
        if (e->buttons() & Qt::LeftButton) m_bar.dragTo(e->globalPosition().toPoint());
    }

private:
    // A reference is enough because the grip is a child of the bar, so the bar outlives it.
    FormatBar& m_bar;
};

namespace {

// The side of every drawn icon and the tool bar's icon size, in pixels.
constexpr int kIcon = 16;
// Rich edit controls on Windows desktops take sizes up to 1638 points.
constexpr qreal kLargestPointSize = 1638;

// Small drawn icons: the toolkit's icon themes have no alignment or list pictures everywhere.
QIcon linesIcon(Qt::Alignment align, bool bullets = false, int indent = 0) {
    // Four horizontal lines start at y 3 and are 3 pixels apart, so they sit at y 3, 6, 9 and 12
    // on the 16-pixel pixmap.
    QPixmap pm(kIcon, kIcon);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
    // Ragged widths make left, centre and right alignment look different. Bullet and indent icons
    // use a fixed width of 9 instead.
    const int widths[] = {12, 8, 12, 6};
    for (int i = 0; i < 4; ++i) {
        const int y = 3 + i * 3;
        int w = bullets || indent ? 9 : widths[i];
        int x = 2;
        // For example, a centred 8-pixel line starts at (16 - 8) / 2 = 4, and a right-aligned one
        // starts at 16 - 2 - 8 = 6.
        if (align & Qt::AlignHCenter) x = (kIcon - w) / 2;
        else if (align & Qt::AlignRight) x = kIcon - 2 - w;
        // A 2 by 2 square in the pen colour at x 2 stands for each bullet, and the line moves to x
        // 6 to leave room for it.
        if (bullets) {
            p.fillRect(2, y - 1, 2, 2, p.pen().color());
            x = 6;
        }
        // Only the two middle lines are pushed to x 6. The first and last stay at the margin, so
        // the indentation shows.
        if (indent && i > 0 && i < 3) x = 6;
        p.drawLine(x, y, x + w - 1, y);
    }
    if (indent) { // an arrow pointing the way the text goes
        // A positive indent draws the arrow from x 1 to x 4 and a negative one from x 4 to x 1.
        // The two strokes from the tip to x (tip + tail) / 2 = 2, at y 6 and y 10, form the
        // arrowhead.
        const int tip = indent > 0 ? 4 : 1, tail = indent > 0 ? 1 : 4;
        p.drawLine(tail, 8, tip, 8);
        p.drawLine(tip, 8, (tip + tail) / 2, 6);
        p.drawLine(tip, 8, (tip + tail) / 2, 10);
    }
    return QIcon(pm);
}

// Draws a bold glyph in the top 12 pixels and a 3-pixel bar of the colour under it. An invalid
// colour draws the bar black.
QIcon colourIcon(const QColor& colour) {
    QPixmap pm(kIcon, kIcon);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(11);
    p.setFont(f);
    p.drawText(QRect(0, 0, kIcon, 12), Qt::AlignCenter, QStringLiteral("가"));
    p.fillRect(1, 12, kIcon - 2, 3, colour.isValid() ? colour : Qt::black);
    return QIcon(pm);
}

// Formatting needs a memo whose body is text, whose editor is not read-only and which is not
// secure. apply checks this before every change, and showCaretFormat uses it to enable the
// controls.
bool editable(const memowindow::MemoWindow* memo) {
    return memo && memo->bodyKind() == memo::BodyKind::Text && !memo->editor()->isReadOnly() && !memo->isSecure();
}

} // namespace

// The zero-interval single-shot timer lets placeSoon fold a burst of memo moves, resizes, shows
// and hides into one place() call once the event loop runs again. With WA_QuitOnClose off, the bar
// is not counted when the application decides whether its last window has closed.
FormatBar::FormatBar(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_ShowWithoutActivating); // the memo keeps the focus
    setWindowTitle(QStringLiteral("서식 도구"));
    setObjectName(QStringLiteral("formatBar"));
    m_placeTimer.setSingleShot(true);
    m_placeTimer.setInterval(0);
    connect(&m_placeTimer, &QTimer::timeout, this, &FormatBar::place);
    // build() must run first, because showCaretFormat uses the boxes and actions it creates. With
    // no memo followed yet, the call only disables the controls.
    build();
    showCaretFormat();
}

FormatBar::~FormatBar() = default;

void FormatBar::build() {
    // The grip sits left of the tool bar with no spacing, so after adjustSize() the bar is exactly
    // as large as its contents.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(new Grip(*this));
    m_tools = new QToolBar(this);
    m_tools->setIconSize(QSize(kIcon, kIcon));
    layout->addWidget(m_tools);

    m_font = new QFontComboBox(m_tools);
    m_font->setToolTip(QStringLiteral("글꼴"));
    m_font->setMaximumWidth(150);
    m_tools->addWidget(m_font);
    // The format handed to applyCharFormat carries only the font family.
    connect(m_font, &QFontComboBox::currentFontChanged, this, [this](const QFont& font) {
        apply([&font](QTextEdit& e) {
            QTextCharFormat f;
            f.setFontFamilies(QStringList{font.family()});
            memowindow::applyCharFormat(e, f);
        });
    });

    m_size = new QComboBox(m_tools);
    m_size->setEditable(true);
    // A typed size is not added to the list. It is applied when Enter is pressed in the line edit.
    m_size->setInsertPolicy(QComboBox::NoInsert);
    m_size->setToolTip(QStringLiteral("글꼴 크기"));
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72}) m_size->addItem(QString::number(size));
    m_size->setMinimumContentsLength(3);
    m_tools->addWidget(m_size);
    connect(m_size, &QComboBox::textActivated, this, &FormatBar::applySize);
    connect(m_size->lineEdit(), &QLineEdit::returnPressed, this, [this] { applySize(m_size->currentText()); });

    // Registers each action under its Control so that action() can find it. The array is sized by
    // Dock, the last enumerator, so every Control has a slot.
    auto add = [this](Control c, const QString& tip, const QIcon& icon, bool checkable) {
        QAction* a = m_tools->addAction(icon, tip);
        a->setToolTip(tip);
        a->setCheckable(checkable);
        m_actions[int(c)] = a;
        return a;
    };
    // Bold, italic and underline show a styled glyph as text instead of an icon. The font is set
    // on the action's button, so only that button shows the style, and the step is skipped when
    // the tool bar has no widget for the action.
    auto styledText = [this](QAction* a, const QString& text, auto&& style) {
        a->setIconText(text);
        QFont f = font();
        style(f);
        if (QWidget* button = m_tools->widgetForAction(a)) button->setFont(f);
    };
    m_tools->setToolButtonStyle(Qt::ToolButtonIconOnly);
    QAction* bold = add(Control::Bold, QStringLiteral("굵게"), {}, true);
    QAction* italic = add(Control::Italic, QStringLiteral("기울임꼴"), {}, true);
    QAction* underline = add(Control::Underline, QStringLiteral("밑줄"), {}, true);
    styledText(bold, QStringLiteral("가"), [](QFont& f) { f.setBold(true); });
    styledText(italic, QStringLiteral("가"), [](QFont& f) { f.setItalic(true); });
    styledText(underline, QStringLiteral("가"), [](QFont& f) { f.setUnderline(true); });
    // Text-only style is set per button, because the tool bar itself stays icon-only for the other
    // actions.
    for (QAction* a : {bold, italic, underline})
        if (auto* button = qobject_cast<QToolButton*>(m_tools->widgetForAction(a)))
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The checked state after the click chooses the weight: checked sets Bold and unchecked sets
    // Normal.
    connect(bold, &QAction::triggered, this, [this](bool on) {
        apply([on](QTextEdit& e) {
            QTextCharFormat f;
            f.setFontWeight(on ? QFont::Bold : QFont::Normal);
            memowindow::applyCharFormat(e, f);
        });
    });
    connect(italic, &QAction::triggered, this, [this](bool on) {
        apply([on](QTextEdit& e) {
            QTextCharFormat f;
            f.setFontItalic(on);
            memowindow::applyCharFormat(e, f);
        });
    });
    connect(underline, &QAction::triggered, this, [this](bool on) {
        apply([on](QTextEdit& e) {
            QTextCharFormat f;
            f.setFontUnderline(on);
            memowindow::applyCharFormat(e, f);
        });
    });

    // This action is not checkable, and its button pops up the palette at once, so clicking it
    // never applies a colour by itself. The black icon is replaced by the caret's colour in
    // showCaretFormat.
    QAction* colour = add(Control::Colour, QStringLiteral("글자 색"), colourIcon(Qt::black), false);
    auto* colours = new QMenu(this);
    const std::pair<QColor, const char*> palette[] = {
        {Qt::black, "검정"},       {Qt::darkGray, "진한 회색"}, {Qt::gray, "회색"},
        {Qt::white, "흰색"},       {Qt::darkRed, "밤색"},       {Qt::red, "빨강"},
        {QColor(0xff, 0x80, 0x00), "주황"}, {Qt::darkYellow, "올리브색"}, {Qt::yellow, "노랑"},
        {Qt::darkGreen, "진한 초록"}, {Qt::green, "연두"},       {Qt::darkCyan, "청록"},
        {Qt::cyan, "하늘색"},      {Qt::darkBlue, "남색"},      {Qt::blue, "파랑"},
        {Qt::darkMagenta, "보라"}};
    // Each swatch handler captures its colour by value, because the loop variable ends with the
    // loop.
    for (const auto& entry : palette) {
        const QColor c = entry.first;
        QAction* swatch = qt::addSwatchAction(colours, c, QString::fromUtf8(entry.second), c, false);
        connect(swatch, &QAction::triggered, this, [this, c] { applyColour(c); });
    }
    colours->addSeparator();
    connect(colours->addAction(QStringLiteral("다른 색(&M)...")), &QAction::triggered, this, &FormatBar::chooseOtherColour);
    colour->setMenu(colours);
    if (auto* button = qobject_cast<QToolButton*>(m_tools->widgetForAction(colour)))
        button->setPopupMode(QToolButton::InstantPopup);

    m_tools->addSeparator();
    // The group makes the three alignment actions exclusive, so checking one in showCaretFormat
    // unchecks the others.
    auto* alignments = new QActionGroup(this);
    const std::pair<Control, Qt::Alignment> aligns[] = {
        {Control::AlignLeft, Qt::AlignLeft}, {Control::AlignCentre, Qt::AlignHCenter}, {Control::AlignRight, Qt::AlignRight}};
    const QString alignTips[] = {QStringLiteral("왼쪽 맞춤"), QStringLiteral("가운데 맞춤"), QStringLiteral("오른쪽 맞춤")};
    // aligns and alignTips are paired by index, so changing one list means changing the other.
    for (int i = 0; i < 3; ++i) {
        const Qt::Alignment align = aligns[i].second;
        QAction* a = add(aligns[i].first, alignTips[i], linesIcon(align), true);
        alignments->addAction(a);
        connect(a, &QAction::triggered, this, [this, align] { apply([align](QTextEdit& e) { e.setAlignment(align); }); });
    }
    m_tools->addSeparator();
    connect(add(Control::Bullets, QStringLiteral("글머리 기호"), linesIcon(Qt::AlignLeft, true), true), &QAction::triggered,
            this, [this](bool on) { apply([on](QTextEdit& e) { memowindow::setBullets(e, on); }); });
    // Outdent and Indent pass -1 and +1 both to changeIndent and to linesIcon, whose arrow
    // direction follows the sign.
    connect(add(Control::Outdent, QStringLiteral("내어쓰기"), linesIcon(Qt::AlignLeft, false, -1), false),
            &QAction::triggered, this, [this] { apply([](QTextEdit& e) { memowindow::changeIndent(e, -1); }); });
    connect(add(Control::Indent, QStringLiteral("들여쓰기"), linesIcon(Qt::AlignLeft, false, +1), false),
            &QAction::triggered, this, [this] { apply([](QTextEdit& e) { memowindow::changeIndent(e, +1); }); });
    m_tools->addSeparator();
    // Checked means docked, so the action's checked state is always the opposite of m_floating.
    // showCaretFormat leaves this action enabled even when there is no editable memo.
    QAction* dock = add(Control::Dock, QStringLiteral("메모에 붙이기"), {}, true);
    dock->setIconText(QStringLiteral("붙이기"));
    if (auto* button = qobject_cast<QToolButton*>(m_tools->widgetForAction(dock)))
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    dock->setChecked(!m_floating);
    // Focus goes back to the memo after the click, just as after a format change.
    connect(dock, &QAction::triggered, this, [this](bool docked) {
        setFloating(!docked);
        giveBackFocus();
    });
    // Sizes the bar to its controls, so place() knows its width and height before the first
    // placement.
    adjustSize();
}

QAction* FormatBar::action(Control control) const { return m_actions[int(control)]; }

bool FormatBar::controlsEnabled() const { return editable(m_memo); }

// Following the same memo again only refreshes the controls. Otherwise the old memo's event filter
// and destroyed connection are removed first, so a memo that is no longer followed can neither
// move the bar nor clear m_memo later.
void FormatBar::follow(memowindow::MemoWindow* memo) {
    if (memo == m_memo) return showCaretFormat();
    if (m_memoObject) {
        m_memoObject->removeEventFilter(this);
        disconnect(m_memoObject, &QObject::destroyed, this, nullptr);
    }
    m_memo = memo;
    m_memoObject = memo;
    if (memo) {
        memo->installEventFilter(this); // moves, resizes, shows and hides
        // When the memo is destroyed, both pointers are cleared before anything else runs.
        // Placement is deferred through the timer instead of happening during the destruction.
        connect(memo, &QObject::destroyed, this, [this] {
            m_memo = nullptr;
            m_memoObject = nullptr;
            showCaretFormat();
            placeSoon();
        });
    }
    showCaretFormat();
    // Placed at once rather than through the timer, so a docked bar moves to the new memo straight
    // away.
    place();
}

void FormatBar::showCaretFormat() {
    const bool enabled = editable(m_memo);
    // Dock stays usable without a memo, because docking and floating touch no text.
    for (QAction* a : m_actions)
        if (a != action(Control::Dock)) a->setEnabled(enabled);
    m_font->setEnabled(enabled);
    m_size->setEnabled(enabled);
    if (!enabled) return;
    const memowindow::CaretFormat f = memowindow::caretFormat(*m_memo->editor());
    // The boxes are blocked while they are set from the caret, so showing a format does not apply
    // it back to the selection. setChecked on the actions emits toggled, not triggered, so their
    // handlers stay quiet without a blocker.
    const QSignalBlocker fontBlock(m_font), sizeBlock(m_size);
    m_font->setCurrentFont(QFont(f.family));
    // Sizes go into the memo file in half points: the box shows what will be kept.
    m_size->setEditText(QString::number(std::round(f.pointSize * 2) / 2));
    action(Control::Bold)->setChecked(f.bold);
    action(Control::Italic)->setChecked(f.italic);
    action(Control::Underline)->setChecked(f.underline);
    action(Control::Bullets)->setChecked(f.bullets);
    // Centre is tested before right. Any alignment with neither flag, justify included, shows as
    // left.
    action(f.alignment & Qt::AlignHCenter  ? Control::AlignCentre
           : f.alignment & Qt::AlignRight ? Control::AlignRight
                                          : Control::AlignLeft)
        ->setChecked(true);
    // Kept so that the colour dialog opens on the caret's colour.
    m_colour = f.colour;
    action(Control::Colour)->setIcon(colourIcon(m_colour));
}

// Checks editability itself instead of relying on the enabled state of the control that fired.
// After the change, the controls are read again from the caret, so they show the result.
void FormatBar::apply(const std::function<void(QTextEdit&)>& change) {
    if (!editable(m_memo)) return;
    QTextEdit& edit = *m_memo->editor();
    change(edit);
    giveBackFocus();
    showCaretFormat();
}

void FormatBar::giveBackFocus() {
    // Back to the memo, so that typing goes on where it was.
    if (!m_memo || !m_memo->isVisible()) return;
    // The memo window is activated before its editor takes the focus. Only a text body has an
    // editor to focus.
    m_memo->activateWindow();
    if (m_memo->bodyKind() == memo::BodyKind::Text) m_memo->editor()->setFocus();
}

void FormatBar::applySize(const QString& text) {
    bool ok = false;
    const qreal size = text.trimmed().toDouble(&ok);
    // The range test is negated so that NaN fails it, because every comparison with NaN is false.
    // For example, 0.5 and 2000 are refused, while 1 and 1638 are accepted.
    if (!ok || !(size >= 1 && size <= kLargestPointSize)) { // NaN too
        showCaretFormat(); // not a size: the box shows the caret's size again
        return;
    }
    apply([size](QTextEdit& e) {
        QTextCharFormat f;
        f.setFontPointSize(size);
        memowindow::applyCharFormat(e, f);
    });
}

void FormatBar::applyColour(const QColor& colour) {
    // QColorDialog::getColor returns an invalid colour when the dialog is cancelled, so a cancel
    // changes nothing.
    if (!colour.isValid()) return;
    // Capturing by reference is enough, because apply runs the change before it returns.
    apply([&colour](QTextEdit& e) {
        QTextCharFormat f;
        f.setForeground(colour);
        memowindow::applyCharFormat(e, f);
    });
}

void FormatBar::chooseOtherColour() {
    QColor c;
    {
        // The scope closes before applyColour, so the change is made after the dialog is gone.
        qt::ModalScope modal;
        c = QColorDialog::getColor(m_colour, this, QStringLiteral("글자 색"));
    }
    applyColour(c);
}

void FormatBar::setWanted(bool wanted) {
    m_wanted = wanted;
    place();
}

void FormatBar::setFloating(bool floating) {
    m_floating = floating;
    // Keeps the Dock action in step with the state without emitting its signals.
    const QSignalBlocker block(action(Control::Dock));
    action(Control::Dock)->setChecked(!floating);
    place();
}

void FormatBar::setFloatingPosition(QPoint position) {
    m_floatingPosition = position;
    place();
}

void FormatBar::place() {
    // A wanted floating bar shows even with no memo, while a docked bar needs a visible memo to
    // sit on.
    const bool shown = m_wanted && (m_floating || (m_memo && m_memo->isVisible()));
    if (!shown) {
        hide();
        return;
    }
    // The size is updated first, because the docked position depends on the bar's width and
    // height.
    adjustSize();
    QPoint at = m_floatingPosition;
    if (!m_floating) {
        const QRect memo = m_memo->frameGeometry();
        const QScreen* screen = m_memo->screen() ? m_memo->screen() : QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        // For example, a memo with its top at 300 and a 30-pixel bar puts the bar at y 270. A memo
        // with its top at 10, on an area starting at 0, gives y -20, so the bar goes to
        // memo.bottom() + 1 instead.
        at = QPoint(memo.left(), memo.top() - height());
        if (at.y() < area.top()) at.setY(memo.bottom() + 1); // no room above: below the memo
        // Keeps the whole bar inside the available area. For example, with area.right() at 1919
        // and a 400-pixel bar, x is at most 1520. std::max keeps the upper bound from falling
        // below the lower one when the bar is larger than the area, because std::clamp requires hi
        // >= lo.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height())));
    }
    // m_placing marks this move as the program's own, so moveEvent does not take it for the
    // user's.
    m_placing = true;
    move(at);
    show();
    raise(); // above the memo it serves, not above every window of the desktop
    m_placing = false;
}

void FormatBar::moveEvent(QMoveEvent* event) {
    // A floating bar moved by the user (or the window system) keeps its new place.
    if (m_floating && !m_placing) m_floatingPosition = pos();
    QWidget::moveEvent(event);
}

void FormatBar::beginDrag(QPoint globalPos) {
    // A docked bar first records its current place as the floating position and then floats, so it
    // does not jump when the drag starts.
    if (!m_floating) {
        m_floatingPosition = pos();
        setFloating(true);
    }
    // For example, a press at global (510, 220) on a bar at (500, 200) gives an offset of (10,
    // 20), and a later move to (700, 400) puts the bar at (690, 380).
    m_dragOffset = globalPos - pos();
    // The window system moves the bar where it can; otherwise the grip's mouse moves do.
    QWindow* w = windowHandle();
    // startSystemMove returns false where the platform cannot move the window. In that case dragTo
    // moves the bar on each mouse move.
    m_dragByHand = !(w && w->startSystemMove());
}

void FormatBar::dragTo(QPoint globalPos) {
    if (m_dragByHand) move(globalPos - m_dragOffset);
}

bool FormatBar::eventFilter(QObject* watched, QEvent* event) {
    // Only geometry and visibility changes of the followed memo matter. They go through placeSoon,
    // so several changes in a row cause one placement, and the event is still passed on to the
    // base class.
    if (watched == m_memoObject) { // also while the memo is being destroyed: nothing of it is used here
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide: placeSoon(); break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace dm::formatbar
