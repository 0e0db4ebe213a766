// SPDX-License-Identifier: MIT
// The memo window's menus (the title strip's and the body's) and printing.
#include "shell/memowindow/memowindow.h"

#include "shell/memowindow/colorref.h"

#include "platform/cp949.h"
#include "platform/oledate.h"
#include "platform/prompter.h"
#include "platform/qt/colourswatch.h"
#include "platform/qt/desktopbackground.h"
#include "platform/qt/modalcounter.h"
#include "platform/richtext/editorhelpers.h"
#include "shell/memowindow/memoalarm.h"
#include "shell/memowindow/passworddialog.h"
#include "shell/memowindow/printersetup.h"
#include "shell/memowindow/textformat.h"
#include "shell/inkview/inkfiles.h"
#include "shell/inkview/inkview.h"
#include "shell/settings/memocolours.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QFontDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QWidgetAction>

namespace dm::memowindow {
namespace {


// Builds the memo window's two pop-up menus and prints the memo. createContextMenu reads the
// memo's kind, flags and state once and uses enablingFor to decide which sending and sender items
// are enabled. It wires each item either to a MemoWindow method or, through its cmd helper, to the
// host's memoCommand, with addItem and addCheck creating and connecting the actions.
// createBodyMenu enables its editing items from the editor's read-only state, body kind and
// selection at the moment the menu is built. Printing runs print, which picks the host's printer
// or a local one and shows the print dialog, then printTo, which draws printDocument's copy of the
// body page by page.
QAction* addItem(QMenu* menu, const char* text, bool enabled, auto&& slot) {
    QAction* a = menu->addAction(QString::fromUtf8(text));
    a->setEnabled(enabled);
    QObject::connect(a, &QAction::triggered, menu, slot);
    return a;
}

// Same as addItem but checkable; it always passes enabled as true, so callers that need a disabled
// check call setEnabled on the returned action, as the bullet item does.
QAction* addCheck(QMenu* menu, const char* text, bool checked, auto&& slot) {
    QAction* a = addItem(menu, text, true, slot);
    a->setCheckable(true);
    a->setChecked(checked);
    return a;
}

// Which sending and sender items a memo kind allows.
struct KindEnabling {
    // Every item starts enabled and enablingFor only switches items off, so a kind it does not
    // list keeps all of them.
    bool send = true, reply = true, forward = true, startCircular = true, passCircular = true, circularStatus = true,
         addToAddressBook = true, chatWithSender = true, senderInfo = true;
};

// An own memo keeps only sending and starting a circular. A received memo loses only the circular
// items. A circular master keeps only the status query. A received circular keeps passing it on,
// the status query, adding to the address book and the sender lookup. Unknown kinds take the
// default case and keep everything.
KindEnabling enablingFor(int kindByte) {
    KindEnabling e;
    switch (kindByte) {
    case memo::OwnMemo:
        e.reply = e.forward = e.passCircular = e.circularStatus = e.addToAddressBook = e.chatWithSender = e.senderInfo = false;
        break;
    case memo::ReceivedMemo: e.startCircular = e.passCircular = e.circularStatus = false; break;
    case memo::CircularMaster:
        e.send = e.reply = e.forward = e.startCircular = e.passCircular = e.addToAddressBook = e.chatWithSender =
            e.senderInfo = false;
        break;
    case memo::ReceivedCircular: e.send = e.startCircular = e.reply = e.forward = e.chatWithSender = false; break;
    default: break;
    }
    return e;
}


} // namespace

// The menu is parented to the window and rebuilt on each call, so enabled and checked states are a
// snapshot taken now; the toggle lambdas re-read memo() when triggered instead of using m, so each
// acts on the state at click time.
QMenu* MemoWindow::createContextMenu() {
    auto* menu = new QMenu(this);
    const memo::Memo& m = memo();
    const KindEnabling k = enablingFor(m.header.kindByte());
    const bool readOnly = m.header.flags & memo::kFlagReadOnly;
    // cmd turns a command into a slot that forwards it, with this window, to the host; the command
    // is captured by value so each item keeps its own.
    auto cmd = [this](MemoCommand c) { return [this, c] { m_host.memoCommand(*this, c); }; };

    QMenu* file = menu->addMenu(QStringLiteral("파일(&F)"));
    // Importing is off for a secure or read-only memo, exporting only for a secure one, and saving
    // an image is always allowed.
    addItem(file, "다른 파일 불러오기(&O)...", !isSecure() && !readOnly, [this] { importDialog(); });
    addItem(file, "파일로 저장하기(&A)...", !isSecure(), [this] { exportDialog(); });
    addItem(file, "지금 이미지(파일로) 저장(&N)", true, [this] { saveNow(); });

    addItem(menu, "새 메모(W)", true, cmd(MemoCommand::NewMemo));
    addItem(menu, "대화창 열기(&T)...", true, cmd(MemoCommand::OpenChat));
    addItem(menu, "메모 선택창(M)...", true, cmd(MemoCommand::MemoManager));
    // Printing is disabled while secure here, and print and printTo also check isSecure
    // themselves.
    addItem(menu, "인쇄(&P)...", !isSecure(), [this] { print(); });
    // Checked when an alarm time is set, a zero date meaning none; choosing it always opens the
    // alarm dialog rather than toggling.
    addCheck(menu, "알람 설정(&A)...", m.state.alarmTime != 0.0, [this] { m_alarm->openDialog(); });
    menu->addSeparator();

    QMenu* send = menu->addMenu(QStringLiteral("전송(&S)"));
    addItem(send, "보내기(&S)...\tCtrl+S", k.send, cmd(MemoCommand::Send));
    addItem(send, "답장 보내기(&R)\tCtrl+Y", k.reply, cmd(MemoCommand::Reply));
    addItem(send, "전달(&F)...\tCtrl+F", k.forward, cmd(MemoCommand::Forward));
    send->addSeparator();
    addItem(send, "회람 돌리기(&O)...", k.startCircular, cmd(MemoCommand::StartCircular));
    addItem(send, "회람 전달(&P)", k.passCircular, cmd(MemoCommand::PassCircular));
    addItem(send, "회람 상태 조회(&T)...", k.circularStatus, cmd(MemoCommand::CircularStatus));

    addItem(menu, "주소록에 추가(&D)...", k.addToAddressBook, cmd(MemoCommand::AddToAddressBook));
    addItem(menu, "보낸 사람과 채팅(&H)", k.chatWithSender, cmd(MemoCommand::ChatWithSender));
    addItem(menu, "보낸 사람 정보(&I)...", k.senderInfo, [this] { showSenderInfo(); });
    menu->addSeparator();

    // swatchCount(depth) decides how many preset fills are listed; the one whose index equals the
    // header's colour code is checked.
    QMenu* colours = menu->addMenu(QStringLiteral("바탕 색(&L)"));
    const int depth = m_host.colourDepth();
    for (int i = 0; i < swatchCount(depth); ++i) {
        QAction* a = qt::addSwatchAction(colours, fromColorRef(settings::memoFillColour(uint32_t(i), depth)),
                                         QString::number(i + 1), i, m.header.colour == uint32_t(i));
        // Each swatch captures its own index and sets that preset as the colour code.
        connect(a, &QAction::triggered, this, [this, i] { setColourCode(uint32_t(i)); });
    }
    colours->addSeparator();
    // The custom and desktop items carry data -1 and -2, outside the range of swatch indices.
    addItem(colours, "사용자 정의(&U)...", true, [this] { chooseCustomColour(); })->setData(-1);
    // Checked from state.desktopColour, but triggering always reads the desktop background's
    // current colour, even when already checked.
    addCheck(colours, "바탕 화면 색(&D)", m.state.desktopColour != 0, [this] {
        setDesktopColour(toColorRef(qt::desktopBackgroundColour()));
    })->setData(-2);

    QMenu* options = menu->addMenu(QStringLiteral("옵션(&O)"));
    // Each stacking item toggles between its own mode and Normal, so picking Top while Bottom is
    // set goes straight to Top, and picking the checked one again returns to Normal.
    addCheck(options, "항상 위(&Y)", stacking() == Stacking::Top,
             [this] { setStacking(stacking() == Stacking::Top ? Stacking::Normal : Stacking::Top); });
    addCheck(options, "항상 아래(&B)", stacking() == Stacking::Bottom,
             [this] { setStacking(stacking() == Stacking::Bottom ? Stacking::Normal : Stacking::Bottom); });
    // Checked from the hidden state, but triggering only calls hideMemo; it does not toggle.
    addCheck(options, "숨기기(&H)", m.state.hidden != 0, [this] { hideMemo(); });
    addCheck(options, "잠그기(&X)", m.state.locked != 0, [this] { setLocked(!memo().state.locked); });
    addCheck(options, "보안 상태(&E)", isSecure(), [this] { toggleSecure(); });
    addCheck(options, "읽기 전용(&R)", m.header.flags & memo::kFlagReadOnly,
             [this] { setReadOnly(!(memo().header.flags & memo::kFlagReadOnly)); });
    addCheck(options, "상태줄 보이기(&U)", m.header.flags & memo::kFlagStatusLine,
             [this] { setStatusLineShown(!(memo().header.flags & memo::kFlagStatusLine)); });
    const bool transparent = m.header.flags & memo::kFlagTransparent;
    addCheck(options, "투명 메모(&T)", transparent, [this] { setTransparent(!(memo().header.flags & memo::kFlagTransparent)); });
    // Alpha can only be changed while the memo is transparent.
    addItem(options, "투명도 변경(&R)...", transparent, [this] { chooseAlpha(); });
    options->addSeparator();
    addCheck(options, "설정에 따른 ActiveSync", m.header.flags & memo::kFlagSyncBySettings,
             [this] { toggleSyncChoice(memo::kFlagSyncBySettings); });
    addCheck(options, "무조건 ActiveSync", m.header.flags & memo::kFlagSyncAlways,
             [this] { toggleSyncChoice(memo::kFlagSyncAlways); });
    menu->addSeparator();

    // Only one of iconify and restore is enabled at a time; discard is off while the memo is
    // locked.
    addItem(menu, "아이콘 표시(&N)", !isIconified(), [this] { setIconified(true); });
    addItem(menu, "화면 복귀(&R)", isIconified(), [this] { setIconified(false); });
    addItem(menu, "버리기(&C)\tAlt+F4", !m.state.locked, cmd(MemoCommand::Discard));
    return menu;
}

// Editing items need a writable editor holding a text body; copy needs only a selection and
// select-all is always on. Each lambda captures the editor pointer held when the menu was built.
QMenu* MemoWindow::createBodyMenu() {
    auto* menu = new QMenu(this);
    QTextEdit* e = m_edit;
    const bool editable = !e->isReadOnly() && bodyKind() == memo::BodyKind::Text;
    const bool selected = e->textCursor().hasSelection();
    addItem(menu, "실행 취소(&U)\tCtrl+Z", editable && e->document()->isUndoAvailable(), [e] { e->undo(); });
    menu->addSeparator();
    addItem(menu, "잘라내기(&T)\tCtrl+X", editable && selected, [e] { e->cut(); });
    addItem(menu, "복사(&C)\tCtrl+C", selected, [e] { e->copy(); });
    addItem(menu, "붙여넣기(&P)\tCtrl+V", editable && e->canPaste(), [e] { e->paste(); });
    addItem(menu, "선택하여 붙여넣기(&S)...", editable && e->canPaste(), [e] {
        // Paste special: the clipboard's plain text without its formatting.
        e->textCursor().insertText(QGuiApplication::clipboard()->text());
    });
    addItem(menu, "전체선택(&A)\tCtrl+A", true, [e] { e->selectAll(); });
    menu->addSeparator();
    // The flag picks the time instead of the date.
    addItem(menu, "날짜 입력(&D)\tCtrl+D", editable, [this] { insertDateOrTime(false); });
    addItem(menu, "시간 입력(&T)\tCtrl+T", editable, [this] { insertDateOrTime(true); });
    // A picture file or a drawing, and a drawing made on the spot, go into the text as pictures.
    addItem(menu, "개체 삽입(&O)...", editable,
            [this] { insertPicture(inkview::choosePictureDialog(fillColour(), this)); });
    addItem(menu, "잉크 모드(&K)", editable, [this] { insertPicture(inkview::drawPictureDialog(fillColour(), this)); });
    addItem(menu, "한/영 오타 변환(&H)\tF4", editable, [this] { convertHanEng(); });
    menu->addSeparator();
    // The font dialog runs inside a ModalScope that ends before the font is applied; a cancelled
    // dialog leaves ok false and the font unchanged.
    addItem(menu, "글꼴(&F)...", editable, [this, e] {
        bool ok = false;
        QFont f;
        {
            qt::ModalScope modal;
            f = QFontDialog::getFont(&ok, e->currentFont(), this);
        }
        if (ok) e->setCurrentFont(f);
    });
    // Checked when the cursor is inside a list; triggering asks for bullets only when there is no
    // list there yet, so it toggles. Enabling is set afterwards because addCheck always enables.
    addCheck(menu, "글머리 기호(&B)", e->textCursor().currentList() != nullptr,
             [e] { setBullets(*e, e->textCursor().currentList() == nullptr); })
        ->setEnabled(editable);
    // +1 indents and -1 outdents through changeIndent.
    addItem(menu, "들여쓰기(&I)", editable, [e] { changeIndent(*e, +1); });
    addItem(menu, "내어쓰기(&E)", editable, [e] { changeIndent(*e, -1); });
    // The whole alignment submenu is disabled as one, so its own items are added as enabled.
    QMenu* align = menu->addMenu(QStringLiteral("정렬(&J)"));
    align->setEnabled(editable);
    addItem(align, "왼쪽(&L)", true, [e] { e->setAlignment(Qt::AlignLeft); });
    addItem(align, "가운데(&C)", true, [e] { e->setAlignment(Qt::AlignHCenter); });
    addItem(align, "오른쪽(&R)", true, [e] { e->setAlignment(Qt::AlignRight); });
    addItem(menu, "글자 색(&R)...", editable, [this, e] {
        QColor c;
        {
            qt::ModalScope modal;
            c = QColorDialog::getColor(e->textColor(), this);
        }
        // An invalid colour means the dialog was cancelled, so the text colour stays as it was.
        if (c.isValid()) e->setTextColor(c);
    });
    return menu;
}

void MemoWindow::chooseCustomColour() {
    QColor c;
    {
        qt::ModalScope modal;
        c = QColorDialog::getColor(fillColour(), this);
    }
    // The chosen colour becomes its COLORREF with kColourIsRgb set, which memoColour reads as a
    // custom colour rather than a table index.
    if (c.isValid()) setColourCode(memo::kColourIsRgb | toColorRef(c));
}

void MemoWindow::chooseAlpha() {
    // askAlpha starts from the stored alpha; an empty optional leaves the alpha unchanged.
    if (const std::optional<int> a = askAlpha(this, memo().state.alpha)) setAlpha(*a);
}

void MemoWindow::showSenderInfo() {
    const memo::MemoParty& s = memo().sender;
    qt::ModalScope modal;
    // Each sender field is converted with cp949::toUtf8 before senderInfoText joins them into one
    // message.
    showMessage(senderInfoText(cp949::toUtf8(s.name), cp949::toUtf8(s.userId), cp949::toUtf8(s.address),
                               cp949::toUtf8(s.email)));
}

// ---- Printing ----------------------------------------------------------------------------

std::unique_ptr<QTextDocument> MemoWindow::printDocument() const {
    // Works on a clone so the header and drawing never reach the editor's own document.
    std::unique_ptr<QTextDocument> doc(m_edit->document()->clone());
    if (m_ink && m_ink->hasContent()) // the drawing on white paper
        QTextCursor(doc.get()).insertImage(inkview::renderPicture(m_ink->picture().strokes(), Qt::white));
    // The title is printed at 12pt bold italic underlined, the time lines at 10pt bold and the
    // separator in plain 10pt.
    const PrintHeader h = memowindow::printHeader(memo().header, kindLabel().toStdString(), ole::now());
    QTextCharFormat title;
    title.setFontPointSize(12);
    title.setFontWeight(QFont::Bold);
    title.setFontItalic(true);
    title.setFontUnderline(true);
    QTextCharFormat times;
    times.setFontPointSize(10);
    times.setFontWeight(QFont::Bold);
    QTextCharFormat plain;
    plain.setFontPointSize(10);
    // Each insertion goes to the very start, so the last line goes in first.
    richtext::insertAtStart(*doc, QString::fromStdString(h.separator), plain);
    richtext::insertAtStart(*doc, QString::fromStdString(h.times), times);
    richtext::insertAtStart(*doc, QString::fromStdString(h.title), title);
    return doc;
}

// Returns false when secure, when the painter cannot start on the printer or when cancelled;
// otherwise the result of painter.end().
bool MemoWindow::printTo(QPrinter& printer) {
    if (isSecure()) return false;
    printer.setDocName(QString::fromStdString(printJobTitle()));
    std::unique_ptr<QTextDocument> doc = printDocument();
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // Laying the document out against the printer puts its sizes in printer device pixels,
    // matching pageRect, and the page size then decides pageCount.
    doc->documentLayout()->setPaintDevice(&printer);
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    doc->setPageSize(page.size());
    const int pages = doc->pageCount();
    // The modal scope covers the progress dialog for the whole page loop, until the function
    // returns.
    qt::ModalScope modal;
    QProgressDialog progress(QStringLiteral("인쇄 중..."), QStringLiteral("취소"), 0, pages, this);
    progress.setWindowTitle(QString::fromStdString(printJobTitle()));
    // The progress dialog appears only if printing lasts over half a second.
    progress.setMinimumDuration(500);
    for (int i = 0; i < pages; ++i) {
        // Cancelling aborts the print job and returns false before the next page is drawn.
        if (progress.wasCanceled()) {
            printer.abort();
            return false;
        }
        // A new page only between pages, so no blank sheet comes first.
        if (i > 0) printer.newPage();
        painter.save();
        // Page i is drawn by shifting the painter up i page heights and clipping to that band;
        // with 1000-pixel pages, i = 2 draws document y 2000 to 3000 at the top of the sheet.
        painter.translate(0, -i * page.height());
        doc->drawContents(&painter, QRectF(0, i * page.height(), page.width(), page.height()));
        painter.restore();
        progress.setValue(i + 1);
    }
    return painter.end();
}

// Uses the host's printer choice when there is one, so settings made in the dialog stay in that
// printer object; otherwise a local QPrinter that lives only for this call.
void MemoWindow::print() {
    if (isSecure()) return;
    QPrinter own;
    PrinterChoice* chosen = m_host.printerChoice();
    QPrinter& printer = chosen ? chosen->printer() : own;
    {
        qt::ModalScope modal;
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted) return;
    }
    printTo(printer);
}

} // namespace dm::memowindow
