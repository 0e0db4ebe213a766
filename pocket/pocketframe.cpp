// SPDX-License-Identifier: MIT
#include "pocket/pocketframe.h"

#include "platform/qt/colorref.h"
#include "platform/qt/colourswatch.h"
#include "platform/qt/modalcounter.h"
#include "pocket/dialogs.h"
#include "pocket/icons.h"
#include "pocket/inkview.h"
#include "pocket/notices.h"
#include "pocket/textview.h"
#include "shell/settings/memocolours.h"

#include <QActionGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

namespace dm::pocket {
namespace {

// Zoom percentages and font point sizes, each turned into one checkable command named from its
// value, such as "zoom75" or "fontSize12".
constexpr int kZooms[] = {50, 75, 90, 100, 150};
constexpr int kFontSizes[] = {8, 9, 10, 11, 12, 14, 16, 20};
// Delay before a sync notice that arrived during a dialog is tried again.
constexpr int kPendingRetryMs = 300;


enum CharFormatToggle { kBold, kItalic, kUnderline };

} // namespace

PocketFrame::PocketFrame(PocketSettings settings, QWidget* parent)
    : QMainWindow(parent), m_settings(settings), m_text(new TextView(this)), m_empty(new EmptyView(this)),
      m_stack(new QStackedWidget(this)) {
    // The session is built before the ink view, which keeps a reference to it.
    m_session = std::make_unique<PocketSession>(*this, *m_text);
    m_session->setReadOnly(m_settings.readOnly);
    m_ink = new InkView(*m_session, this);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_text);
    m_stack->addWidget(m_ink);
    setCentralWidget(m_stack);
    setWindowTitle(QStringLiteral("deskmemo"));
    setWindowIcon(icon(Picture::TextMemo));

    // Commands must exist before menus and toolbars, which find them by object name.
    buildCommands();
    buildMenus();
    buildToolBars();
    setFixedSize(kScreenSize);

    connect(m_empty, &EmptyView::newDrawingRequested, command("newDrawing"), &QAction::trigger);
    connect(m_empty, &EmptyView::newMemoRequested, command("newMemo"), &QAction::trigger);
    connect(m_text, &QTextEdit::copyAvailable, this, &PocketFrame::updateCommands);
    connect(m_text, &QTextEdit::undoAvailable, this, &PocketFrame::updateCommands);
    connect(m_text, &QTextEdit::currentCharFormatChanged, this, &PocketFrame::updateCommands);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &PocketFrame::updateCommands);
    // setReadOnly is applied after the commands exist so that the text widget's interaction flags
    // match the saved setting from the start.
    setReadOnly(m_settings.readOnly);
    listenForSyncNotices(this, SLOT(syncUpdate(uint)));
}

PocketFrame::~PocketFrame() = default;

void PocketFrame::start() {
    m_session->start();
    updateCommands();
}

// Looks a command up by its object name. Callers dereference the result, so each name must have
// been registered with addCommand.
QAction* PocketFrame::command(const char* name) const { return findChild<QAction*>(QString::fromLatin1(name)); }

QAction* PocketFrame::addCommand(const char* name, const QString& text, const std::function<void()>& run) {
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    // An empty `run` gets no connection. Otherwise every command refreshes the enabled and checked
    // states right after it runs.
    if (run) connect(action, &QAction::triggered, this, [this, run] {
            run();
            updateCommands();
        });
    return action;
}

void PocketFrame::buildCommands() {
    PocketSession& s = *m_session;
    using Step = PocketSession::Step;
    // The lambdas capture the session by reference; it lives in m_session for the frame's whole
    // life.
    addCommand("newDrawing", QStringLiteral("새 그림"), [&s] { s.newMemo(VMCE_KIND_DRAWING); })->setIcon(icon(Picture::NewDrawing));
    addCommand("newMemo", QStringLiteral("새 메모"), [this, &s] {
        // Focus moves to the text only when the session actually created the memo.
        if (s.newMemo(VMCE_KIND_TEXT)) m_text->setFocus();
    })->setIcon(icon(Picture::NewMemo));
    addCommand("memoList", QStringLiteral("메모 목록..."), [this] { showMemoList(); });
    addCommand("first", QStringLiteral("첫 메모"), [&s] { s.step(Step::First); });
    addCommand("last", QStringLiteral("마지막 메모"), [&s] { s.step(Step::Last); });
    addCommand("previous", QStringLiteral("이전 메모"), [&s] { s.step(Step::Previous); })->setIcon(icon(Picture::Previous));
    addCommand("next", QStringLiteral("다음 메모"), [&s] { s.step(Step::Next); })->setIcon(icon(Picture::Next));
    addCommand("save", QStringLiteral("저장"), [&s] { s.saveCurrent(); });
    addCommand("delete", QStringLiteral("삭제"), [&s] { s.deleteCurrent(); });
    addCommand("exit", QStringLiteral("종료"), [this] { close(); });

    QAction* readOnly = addCommand("readOnly", QStringLiteral("일기전용/편집"), [this] { setReadOnly(!m_settings.readOnly); });
    readOnly->setCheckable(true);
    readOnly->setIcon(icon(Picture::ReadOnly));
    QAction* contextMenu = addCommand("contextMenu", QStringLiteral("편집 메뉴 표시"), [this] {
        m_settings.contextMenu = !m_settings.contextMenu;
        m_text->setEditMenu(m_settings.contextMenu ? m_editMenu : nullptr);
    });
    contextMenu->setCheckable(true);
    QAction* editBar = addCommand("editToolBar", QStringLiteral("편집 툴바"), [this] { m_editBarShown = !m_editBarShown; });
    editBar->setCheckable(true);
    editBar->setIcon(icon(Picture::EditToolbar));

    addCommand("customColour", QStringLiteral("사용자 정의(&U)..."), [this] { chooseCustomColour(); });
    // Each zoom becomes a checkable command; 75 gives "zoom75" labelled "75%".
    for (int zoom : kZooms) {
        const std::string name = "zoom" + std::to_string(zoom);
        addCommand(name.c_str(), QStringLiteral("%1%").arg(zoom), [&s, zoom] { s.setZoom(zoom); })->setCheckable(true);
    }
    for (int size : kFontSizes) {
        const std::string name = "fontSize" + std::to_string(size);
        addCommand(name.c_str(), QStringLiteral("%1 pt").arg(size), [this, size] { m_text->setFontSize(size); });
    }
    addCommand("bold", QStringLiteral("굵게"), [this] { toggleCharFormat(kBold); })->setIcon(icon(Picture::Bold));
    addCommand("italic", QStringLiteral("기울임꼴"), [this] { toggleCharFormat(kItalic); })->setIcon(icon(Picture::Italic));
    addCommand("underline", QStringLiteral("밑줄"), [this] { toggleCharFormat(kUnderline); })->setIcon(icon(Picture::Underline));
    for (const char* name : {"bold", "italic", "underline"}) command(name)->setCheckable(true);

    addCommand("undo", QStringLiteral("실행 취소"), [this] { m_text->undo(); });
    addCommand("cut", QStringLiteral("잘라내기"), [this] { m_text->cut(); })->setIcon(icon(Picture::Cut));
    addCommand("copy", QStringLiteral("복사"), [this] { m_text->copy(); })->setIcon(icon(Picture::Copy));
    QAction* paste = addCommand("paste", QStringLiteral("붙여넣기"), [this] { m_text->paste(); });
    paste->setIcon(icon(Picture::Paste));
    paste->setToolTip(QStringLiteral("붙이기"));
    addCommand("selectAll", QStringLiteral("전체 선택"), [this] { m_text->selectAll(); });

    // One command per pen width from kMinPenWidth to kMaxPenWidth, each with a line sample as its
    // icon.
    for (int width = kMinPenWidth; width <= kMaxPenWidth; ++width) {
        const std::string name = "penWidth" + std::to_string(width);
        QAction* a = addCommand(name.c_str(), QString::number(width), [&s, width] { s.setPenWidth(width); });
        a->setCheckable(true);
        a->setIcon(penSample(width));
    }
    // The indices run through kRandomPenColour inclusive. That index gets the random-colour label;
    // the others take their names from ink::kPenColourNames, and only indices below
    // kPenColourCount get a colour swatch.
    for (int index = 0; index <= kRandomPenColour; ++index) {
        const std::string name = "penColour" + std::to_string(index);
        const QString text = index == kRandomPenColour ? QStringLiteral("임의의 색") : QString::fromUtf8(ink::kPenColourNames[size_t(index)]);
        QAction* a = addCommand(name.c_str(), text, [&s, index] { s.setPenColourIndex(index); });
        a->setCheckable(true);
        if (index < kPenColourCount) a->setIcon(swatch(qt::fromColorRef(penColour(index))));
    }
    addCommand("clearAll", QStringLiteral("모두 지우기"), [&s] { s.clearDrawing(); })->setIcon(icon(Picture::ClearAll));
    addCommand("undoStroke", QStringLiteral("그리기 취소"), [&s] { s.undoStroke(); })->setIcon(icon(Picture::UndoStroke));
    QAction* redo = addCommand("redoStroke", QStringLiteral("다시 그리기"), [&s] { s.redoStroke(); });
    redo->setIcon(icon(Picture::RedoStroke));
    redo->setToolTip(QStringLiteral("다시 그리기 "));
}

void PocketFrame::buildMenus() {
    auto submenu = [this](const QString& title, Picture picture, std::initializer_list<std::string> names) {
        auto* menu = new QMenu(title, this);
        menu->setIcon(icon(picture));
        for (const std::string& name : names) {
            // An empty name in the list stands for a separator.
            if (name.empty())
                menu->addSeparator();
            else
                menu->addAction(command(name.c_str()));
        }
        return menu;
    };
    m_editMenu = submenu(QStringLiteral("편집"), Picture::Cut, {"undo", "", "cut", "copy", "paste", "", "selectAll"});
    // The edit menu doubles as the text view's context menu only while that setting is on.
    m_text->setEditMenu(m_settings.contextMenu ? m_editMenu : nullptr);

    m_colourMenu = new QMenu(QStringLiteral("바탕색 변경"), this);
    m_colourMenu->setIcon(icon(Picture::Background));
    // The colour menu is rebuilt on every aboutToShow and once here, so the toolbar button has
    // entries before it is first opened.
    connect(m_colourMenu, &QMenu::aboutToShow, this, &PocketFrame::fillColourMenu);
    fillColourMenu();

    m_zoomMenu = new QMenu(QStringLiteral("보기 배율"), this);
    m_zoomMenu->setIcon(icon(Picture::Zoom));
    for (int zoom : kZooms) m_zoomMenu->addAction(command(("zoom" + std::to_string(zoom)).c_str()));

    m_fontSizeMenu = new QMenu(QStringLiteral("글꼴 크기"), this);
    for (int size : kFontSizes) m_fontSizeMenu->addAction(command(("fontSize" + std::to_string(size)).c_str()));

    m_penWidthMenu = new QMenu(QStringLiteral("선 두께"), this);
    m_penWidthMenu->setIcon(icon(Picture::PenWidth));
    for (int w = kMinPenWidth; w <= kMaxPenWidth; ++w) m_penWidthMenu->addAction(command(("penWidth" + std::to_string(w)).c_str()));

    m_penColourMenu = new QMenu(QStringLiteral("선 색"), this);
    m_penColourMenu->setIcon(icon(Picture::PenColour));
    for (int i = 0; i <= kRandomPenColour; ++i) {
        if (i == kRandomPenColour) m_penColourMenu->addSeparator();
        m_penColourMenu->addAction(command(("penColour" + std::to_string(i)).c_str()));
    }

    m_menu = new QMenu(QStringLiteral("메뉴"), this);
    for (const char* name : {"newMemo", "newDrawing", "memoList"}) m_menu->addAction(command(name));
    m_menu->addSeparator();
    for (const char* name : {"first", "previous", "next", "last"}) m_menu->addAction(command(name));
    m_menu->addSeparator();
    m_menu->addMenu(m_editMenu);
    m_menu->addMenu(m_fontSizeMenu);
    m_menu->addMenu(m_zoomMenu);
    m_menu->addMenu(m_colourMenu);
    m_menu->addSeparator();
    for (const char* name : {"readOnly", "contextMenu", "editToolBar"}) m_menu->addAction(command(name));
    m_menu->addSeparator();
    for (const char* name : {"save", "delete", "exit"}) m_menu->addAction(command(name));
}

void PocketFrame::buildToolBars() {
    auto bar = [this](const char* name) {
        auto* toolbar = new QToolBar(this);
        toolbar->setObjectName(QString::fromLatin1(name));
        toolbar->setMovable(false);
        toolbar->setFloatable(false);
        toolbar->setIconSize(QSize(16, 16));
        toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
        addToolBar(Qt::BottomToolBarArea, toolbar);
        return toolbar;
    };
    // A toolbar button that pops up a menu at once (the command bar's menus).
    auto menuButton = [](QToolBar* toolbar, QMenu* menu, const char* name, const QString& tip, Picture picture) {
        QAction* action = menu->menuAction();
        action->setObjectName(QString::fromLatin1(name));
        action->setIcon(icon(picture));
        action->setToolTip(tip);
        toolbar->addAction(action);
        // InstantPopup opens the menu on the first tap instead of needing a press-and-hold on the
        // arrow.
        if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action)))
            button->setPopupMode(QToolButton::InstantPopup);
    };

    // The command bar lies along the bottom edge; the editing toolbar above it.
    m_mainBar = bar("mainToolBar");
    menuButton(m_mainBar, m_menu, "menu", QStringLiteral("메뉴"), Picture::Menu);
    m_mainBar->addAction(command("newDrawing"));
    m_mainBar->addAction(command("newMemo"));
    menuButton(m_mainBar, m_colourMenu, "colourMenu", QStringLiteral("바탕색 변경"), Picture::Background);
    for (const char* name : {"previous", "next", "editToolBar", "readOnly"}) m_mainBar->addAction(command(name));
    // The break puts the next toolbars on a separate row of the bottom area from the command bar.
    addToolBarBreak(Qt::BottomToolBarArea);
    m_textBar = bar("textToolBar");
    for (const char* name : {"bold", "italic", "underline", "cut", "copy", "paste"}) m_textBar->addAction(command(name));
    menuButton(m_textBar, m_zoomMenu, "zoomMenu", QStringLiteral("보기 배율"), Picture::Zoom);

    m_drawBar = bar("drawingToolBar");
    menuButton(m_drawBar, m_penWidthMenu, "penWidthMenu", QStringLiteral("선 두께"), Picture::PenWidth);
    menuButton(m_drawBar, m_penColourMenu, "penColourMenu", QStringLiteral("선 색"), Picture::PenColour);
    for (const char* name : {"clearAll", "undoStroke", "redoStroke"}) m_drawBar->addAction(command(name));
}

QWidget* PocketFrame::shownView() const { return m_stack->currentWidget(); }

void PocketFrame::showView(QWidget* view) {
    m_stack->setCurrentWidget(view);
    updateCommands();
}

void PocketFrame::showNothing() { showView(m_empty); }

void PocketFrame::showText(uint32_t background) {
    setBackground(background);
    showView(m_text);
}

void PocketFrame::showDrawing(uint32_t background) {
    setBackground(background);
    showView(m_ink);
    // The ink view is repainted even when it was already shown, since the strokes may belong to a
    // different memo.
    m_ink->update();
}

void PocketFrame::setBackground(uint32_t background) {
    const QColor colour = qt::fromColorRef(background);
    QPalette palette = m_text->viewport()->palette();
    palette.setColor(QPalette::Base, colour);
    m_text->viewport()->setPalette(palette);
    // Without auto-fill the viewport does not paint the Base colour set in its palette.
    m_text->viewport()->setAutoFillBackground(true);
    m_ink->setBackground(colour);
}

void PocketFrame::drawingChanged() {
    m_ink->update();
    updateCommands();
}

void PocketFrame::titleChanged(const std::string& title) { setWindowTitle(QString::fromStdString(title)); }

void PocketFrame::memoSetChanged() { sendCountChanged(); }

void PocketFrame::syncUpdate(uint status) {
    // Only status 1 (start) and 2 (end) are handled; other values are ignored.
    if (status != 1 && status != 2) return;
    // A dialog shows rows of the memo list: the list changes once it is closed.
    if (qt::ModalCounter::count() > 0) {
        // While a dialog is open the notice is kept for later. An end notice replaces a pending
        // start, but a start does not replace a pending end. So a start followed by an end during
        // one dialog leads only to syncEnded. Each deferral schedules a retry; the first retry
        // takes the pending status and later ones find zero. If a dialog is still open, the retry
        // defers again.
        if (status == 2 || !m_pendingSync) m_pendingSync = status;
        QTimer::singleShot(kPendingRetryMs, this, [this] {
            const uint pending = std::exchange(m_pendingSync, 0u);
            if (pending) syncUpdate(pending);
        });
        return;
    }
    if (status == 1)
        m_session->syncStarted();
    else
        m_session->syncEnded();
    updateCommands();
}

void PocketFrame::fillColourMenu() {
    // Made afresh each time, so that the memo's own colour is the one framed.
    m_colourMenu->clear();
    // With no memo, ~0u matches no index, so no swatch is framed.
    const uint32_t current = m_session->current() ? m_session->current()->attr.colour : ~0u;
    for (uint32_t i = 0; i < uint32_t(settings::kMemoColourCount); ++i) {
        QWidgetAction* colour = qt::addSwatchAction(m_colourMenu, qt::fromColorRef(memoBackground(i)),
                                                    QString::number(i + 1), i, current == i);
        colour->setObjectName(QStringLiteral("colour%1").arg(i));
        // Menu swatches are not made through addCommand, so they refresh the commands themselves.
        connect(colour, &QAction::triggered, this, [this, i] {
            m_session->setColour(i);
            updateCommands();
        });
    }
    m_colourMenu->addSeparator();
    m_colourMenu->addAction(command("customColour"));
}

void PocketFrame::chooseCustomColour() {
    const tagVMCE_HEADER* current = m_session->current();
    // There is nothing to colour without a memo.
    if (!current) return;
    CustomColourDialog dialog(qt::fromColorRef(memoBackground(current->attr.colour)), this);
    qt::ModalScope modal;
    if (dialog.exec() != QDialog::Accepted) return;
    // A custom colour is the dialog's colour reference with 0x01000000 set, while the colour menu
    // passes a plain index. The command wrapper refreshes the commands afterwards.
    m_session->setColour(0x01000000u | qt::toColorRef(dialog.colour()));
}

void PocketFrame::showMemoList() {
    const PocketSession& s = *m_session;
    MemoListDialog dialog(memoRows(s.memos()), s.memos().indexOf(s.current()), this);
    // The dialog is 40 pixels shorter than the screen.
    dialog.resize(kScreenSize.width(), kScreenSize.height() - 40);
    {
        qt::ModalScope modal;
        // The inner block ends the modal scope before showMemoAt runs. Cancelling or having no
        // chosen row changes nothing.
        if (dialog.exec() != QDialog::Accepted || !dialog.chosen()) return;
    }
    m_session->showMemoAt(*dialog.chosen());
}

void PocketFrame::toggleCharFormat(int which) {
    const QTextCharFormat current = m_text->currentCharFormat();
    // The change sets only the toggled property, so merging leaves the other character formats
    // alone. A weight of QFont::Bold or more switches to Normal; anything lighter switches to
    // Bold.
    QTextCharFormat change;
    switch (which) {
    case kBold: change.setFontWeight(current.fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold); break;
    case kItalic: change.setFontItalic(!current.fontItalic()); break;
    case kUnderline: change.setFontUnderline(!current.fontUnderline()); break;
    }
    m_text->mergeCurrentCharFormat(change);
}

void PocketFrame::setReadOnly(bool readOnly) {
    m_settings.readOnly = readOnly;
    m_session->setReadOnly(readOnly);
    m_text->setReadOnly(readOnly);
    // Read-only text can still be selected by mouse and keyboard, so copy keeps working.
    m_text->setTextInteractionFlags(readOnly ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard : Qt::TextEditorInteraction);
}

void PocketFrame::updateCommands() {
    // After closeEvent has run, signals that arrive while the window closes leave the commands
    // alone.
    if (m_closing) return;
    const PocketSession& s = *m_session;
    const std::optional<uint8_t> kind = s.currentKind();
    const bool text = kind == VMCE_KIND_TEXT, drawing = kind == VMCE_KIND_DRAWING;
    const bool ro = m_settings.readOnly;
    // A selection only counts for a text memo, so cut and copy stay off for drawings.
    const bool selected = text && m_text->textCursor().hasSelection();
    using Step = PocketSession::Step;
    auto enable = [this](const char* name, bool on) { command(name)->setEnabled(on); };

    enable("newMemo", !ro);
    enable("newDrawing", !ro);
    enable("memoList", !s.memos().empty());
    enable("first", s.canStep(Step::First));
    enable("previous", s.canStep(Step::Previous));
    enable("next", s.canStep(Step::Next));
    enable("last", s.canStep(Step::Last));
    enable("save", kind.has_value());
    enable("delete", kind.has_value() && !ro);
    // The edit toolbar switch is offered only for a shown memo that can be edited.
    enable("editToolBar", !ro && (text || drawing));
    command("editToolBar")->setChecked(m_editBarShown);
    command("readOnly")->setChecked(ro);
    command("contextMenu")->setChecked(m_settings.contextMenu);

    m_colourMenu->setEnabled((text || drawing) && !ro);

    m_zoomMenu->setEnabled(text);
    for (int zoom : kZooms) command(("zoom" + std::to_string(zoom)).c_str())->setChecked(text && s.zoom() == zoom);
    m_fontSizeMenu->setEnabled(text && !ro);
    const QTextCharFormat format = m_text->currentCharFormat();
    const std::pair<const char*, bool> styles[] = {{"bold", format.fontWeight() >= QFont::Bold},
                                                   {"italic", format.fontItalic()},
                                                   {"underline", format.fontUnderline()}};
    // A style is shown checked only for a text memo whose current character format has it.
    for (auto [name, on] : styles) {
        enable(name, text && !ro);
        command(name)->setChecked(text && on);
    }
    enable("undo", text && !ro && m_text->document()->isUndoAvailable());
    enable("cut", selected && !ro);
    enable("copy", selected);
    enable("paste", text && !ro && m_text->canPaste());
    enable("selectAll", text);
    m_editMenu->setEnabled(text);

    const bool pen = drawing && !ro;
    m_penWidthMenu->setEnabled(pen);
    m_penColourMenu->setEnabled(pen);
    // Pen width and colour checks follow the session even when the pen menus are disabled.
    for (int w = kMinPenWidth; w <= kMaxPenWidth; ++w) command(("penWidth" + std::to_string(w)).c_str())->setChecked(s.penWidth() == w);
    for (int i = 0; i <= kRandomPenColour; ++i) command(("penColour" + std::to_string(i)).c_str())->setChecked(s.penColourIndex() == i);
    enable("clearAll", pen);
    enable("undoStroke", pen && s.ink().canUndo());
    enable("redoStroke", pen && s.ink().canRedo());

    // A toolbar shows only when the switch is on, the memo is editable, and it is of the matching
    // kind.
    m_textBar->setVisible(m_editBarShown && !ro && text);
    m_drawBar->setVisible(m_editBarShown && !ro && drawing);
}

void PocketFrame::closeEvent(QCloseEvent* event) {
    // The shown memo and the settings are saved before the window accepts closing; m_closing is
    // set last.
    m_session->saveCurrent();
    saveSettings(m_settings);
    m_closing = true;
    event->accept();
}

} // namespace dm::pocket
