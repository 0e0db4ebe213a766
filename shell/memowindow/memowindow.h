// SPDX-License-Identifier: MIT
// The desktop memo window: a borderless, coloured tool window (no taskbar entry) with a title
// strip, the body and an optional status line. It is the memo store's open memo: it keeps the
// memo's records up to date with every change and saves through its host (the desktop's memo desk).
#pragma once

#include "memo/openmemo.h"
#include "platform/richtext/rtfwriter.h"
#include "shell/memowindow/memorules.h"

#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>

class QMenu;
class QPrinter;
class QTextDocument;
class QTextEdit;

namespace dm::settings {
class MemoWindowView;
}
namespace dm::inkview {
class InkView;
}
namespace dm::background {
struct Picture;
}

namespace dm::memowindow {

class BackgroundLayer;
class MemoAlarm;
class ReadableText;
class MemoWindow;

// What the memo window asks of the program it lives in.
enum class MemoCommand {
    NewMemo, OpenChat, MemoManager, Send, Reply, Forward, StartCircular, PassCircular, CircularStatus,
    AddToAddressBook, ChatWithSender, Discard,
};

class PrinterChoice;

class MemoHost {
public:
    virtual ~MemoHost() = default;
    // The part of the user settings a memo window reads (always the current values); the window
    // may turn UseKey on (after asking).
    virtual settings::MemoWindowView& windowSettings() = 0;
    virtual int colourDepth() const { return 32; }
    // This desktop's own address (received circulars from it are "회람 결과").
    virtual std::string ownAddress() const { return {}; }
    // Whether whole-window opacity is available (a compositing window manager).
    virtual bool layeredWindows() const { return true; }
    // The save procedure of the memo store; false after a shown failure (the memo stays dirty).
    virtual bool saveMemo(MemoWindow& window) = 0;
    // Reads a body that loading left in the file (an iconified memo being restored).
    virtual bool loadDeferredBody(MemoWindow&) { return true; }
    // Commands carried out by other modules (sending, the memo manager, discarding ...).
    virtual void memoCommand(MemoWindow&, MemoCommand) {}
    // The "알람" sound event, looping until it is stopped.
    virtual void alarmSound(bool /*play*/) {}
    // "소리 변경...": where the user chooses sounds.
    virtual void openSoundSettings() {}
    // The printer chosen for the session (nullptr: each print starts from the system's default).
    virtual PrinterChoice* printerChoice() { return nullptr; }
};

// The line of a memo in the memo manager's list, for memos that are not open: "(보안 상태 메모)",
// "(그림입니다)" or the body's first lines (a deferred body counts as empty).
QString memoSummary(const memo::Memo& memo);

class MemoWindow : public QWidget, public memo::OpenMemo {
    Q_OBJECT
public:
    MemoWindow(memo::BodyKind kind, MemoHost& host);
    ~MemoWindow() override;

    MemoHost& host() const { return m_host; }

    // ---- Body ------------------------------------------------------------------------------
    // A text memo's body goes into its editor only when the editor is first shown, at its real
    // width (a memo that stays hidden or iconified never lays its text out). Every use of the
    // editor's document goes through here first: it reads a body that loading left in the file
    // (showing a failure; false then) and fills the editor with a body still waiting for it.
    bool loadBodyIfPending();
    // The editor, its document holding the body (loadBodyIfPending() has run).
    QTextEdit* editor();
    QString text();
    void setText(const QString& text); // as if typed: the memo becomes changed
    // The ink view of an ink memo (null for a text memo, whose body is the editor).
    inkview::InkView* inkView() const { return m_ink; }
    // Puts a picture into a text memo at the caret (one undo step); nothing for a null image.
    void insertPicture(const QImage& picture);
    void insertDateOrTime(bool time); // Ctrl+D / Ctrl+T, one undo step
    void convertHanEng();             // F4

    // ---- Appearance ------------------------------------------------------------------------
    uint32_t colour(int kind) const; // COLORREF of a colour kind for this memo
    QColor fillColour() const;
    void setColourCode(uint32_t code);
    void setDesktopColour(uint32_t colorRef); // "바탕 화면 색": desktopColour set, a free colour
    bool titleShown() const;
    bool borderShown() const; // the raised frame: always, unless HideBorder hides it while inactive
    QString titleText() const;
    QString kindLabel() const;
    // The memo's line in the memo manager: "(보안 상태 메모)", "(그림입니다)" or its first lines.
    QString summary() const;
    FrameShape frameShape() const;
    // The picture drawn behind the text while the memo is not active (text memos only; null for
    // none), and its place in the program's list of pictures (-1 for none).
    void setBackground(std::shared_ptr<const background::Picture> picture, int index);
    int backgroundIndex() const;
    BackgroundLayer* backgroundLayer() const { return m_background; }

    // ---- States ----------------------------------------------------------------------------
    void setStacking(Stacking stacking);
    Stacking stacking() const;
    // Above every window while a notice about the memo is open; off again puts back the
    // stacking of `zOrder` (which this never changes).
    void keepOnTop(bool on);
    // The memo's alarm (its check, its dialogs).
    MemoAlarm& alarm() const { return *m_alarm; }
    void setIconified(bool iconified);
    bool isIconified() const { return memo().header.iconified != 0; }
    void showMemo(); // shows the window and clears `hidden`
    void hideMemo(); // hides the window and sets `hidden`
    void setTransparent(bool on);
    void setAlpha(int alpha); // 10..245
    void setLocked(bool locked);
    void setReadOnly(bool readOnly);
    void setStatusLineShown(bool shown);
    void toggleSecure();
    bool isSecure() const { return memo().header.flags & memo::kFlagSecure; }
    void toggleSyncChoice(uint32_t choice);
    // A received memo that has just arrived starts in secure state when UseKey and UseKeyRec
    // are both on (without the password feature nobody could open it).
    void arrivedSecureIfWanted();
    // The user's ID changed: a memo in secure state is released (with the message).
    void idChanged();
    int secureTriesLeft() const { return m_secure.triesLeft(); }
    // The "암호 확인" dialog; tests replace it.
    void setPasswordAsker(SecureGate::PasswordAsker asker) { m_askPassword = std::move(asker); }

    // ---- Saving and files ------------------------------------------------------------------
    // The shell's tick: stamps changes, counts down and saves when due.
    void tick();
    // A memo being sent is not saved; its save follows when sending ends. While it is on its
    // way it cannot be sent again (sendingChanged tells whoever offers "보내기").
    void setSending(bool sending);
    bool isSending() const { return m_sending; }
    // Whether a save is waiting for the pause after the last change (kSaveDelayMs).
    bool savePending() const { return m_saveTimer.isActive(); }
    // The memo's records were changed from outside the window (a circular's route marks): a
    // change like any other, saved after the pause.
    void recordsChanged() { markDirty(); }
    bool importFile(const std::filesystem::path& path);
    bool exportFile(const std::filesystem::path& path);
    void saveNow();

    // ---- Arriving memos --------------------------------------------------------------------
    // A memo whose transfer has not completed: it shows its note, has no file and is never
    // saved, neither by the tick nor at the end.
    void setIncomplete(bool incomplete) { m_incomplete = incomplete; }
    bool isIncomplete() const { return m_incomplete; }
    // Shows `text` in place of the body (plain text, never markup) without marking the memo
    // changed; the memo's body bytes stay as they are.
    void showNote(const QString& text);
    // Whether the text was changed since the memo was read, or since clearEditedMark().
    bool editedSinceRead() const { return m_editedSinceRead; }
    void clearEditedMark() { m_editedSinceRead = false; }

    // ---- Printing --------------------------------------------------------------------------
    // The document as printed: the header lines, then the body.
    std::unique_ptr<QTextDocument> printDocument();
    // Prints to `printer` (job title set here); false in secure state or when cancelled.
    bool printTo(QPrinter& printer);
    void print(); // with the print dialog

    // ---- Menus -----------------------------------------------------------------------------
    // The title strip's menu, built fresh with its enabling (caller owns it).
    QMenu* createContextMenu();
    QMenu* createBodyMenu();
    void showSenderInfo();
    // Placement of a memo with no geometry, for the host (new memos, memos loaded without it).
    void placeAt(const Rect& r);

    // memo::OpenMemo
    bool isModified() const override;
    void setModified(bool modified) override;
    double changeTime() const override;
    void prepareWrite() override;
    void memoRead() override;
    void bodyRead() override;

    void setVisible(bool visible) override;

signals:
    // Keeps the format bar in step: the memo became the active window, or the format at its
    // caret changed (the caret moved, the selection's format changed, the text became read only
    // or secure, or editable again).
    void activated();
    void caretFormatChanged();
    void sendingChanged(bool sending);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void moveEvent(QMoveEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void changeEvent(QEvent*) override;
    void closeEvent(QCloseEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Puts memo().body into the editor now (no undo record, no change of the dirty mark).
    void fillEditor();
    void markDirty();
    // Every change: remembers its time for the status line and the save, and (re)starts the
    // save that follows a pause.
    void noteChange();
    void bodyChanged();
    void saveAfterPause();
    // A move or resize by the user (also one the window system carried out) is a change.
    void noteGeometryChange();
    // The body's scroll position as the memo's `firstLine`: applied once the editor is shown
    // (it has no layout before), and written back unchanged until then.
    void showFirstLine();
    int firstLine() const;
    richtext::RtfWriteOptions bodyWriteOptions() const;
    void applyTypingDefaults();
    void rememberGeometry(); // the shown rectangle into the header
    void applyColour();
    void applyWindowFlags();
    void applyOpacity();
    void layoutBody();
    void clickZone(Zone zone, QPoint globalPos);
    void beginDrag(Zone zone, QPoint globalPos);
    void chooseCustomColour();
    void chooseAlpha();
    void exportDialog();
    void importDialog();
    QRect storedRect() const;
    QRect screenArea() const;
    void addCommandActions(QMenu* menu);

    MemoHost& m_host;
    QTextEdit* m_edit = nullptr;
    ReadableText* m_readable = nullptr; // owned by the editor's document
    inkview::InkView* m_ink = nullptr;
    QWidget* m_body = nullptr; // what shows the body: the editor, or the ink view of an ink memo
    MemoAlarm* m_alarm = nullptr;
    BackgroundLayer* m_background = nullptr; // made with the first picture
    bool m_keepOnTop = false;
    SecureGate m_secure;
    SecureGate::PasswordAsker m_askPassword;
    AutoSave m_autoSave;
    bool m_sending = false;
    QTimer m_saveTimer;
    double m_changedAt = 0; // OLE date of the last change since the last load or save; 0: none
    bool m_userMoved = false; // the user has started moving or sizing this window
    std::optional<int> m_firstLineToShow; // read from the file, not yet applied
    bool m_bodyPending = false; // memo().body is not yet in the editor
    bool m_active = false;
    bool m_loading = false;
    bool m_bodyEdited = false; // the text changed since the body was read from the file
    bool m_editedSinceRead = false;
    bool m_incomplete = false;
    // A drag by hand where the window system cannot move or size the window itself.
    Zone m_dragZone = Zone::Body;
    QPoint m_dragStart;
    QRect m_dragGeometry;
};

} // namespace dm::memowindow
