// SPDX-License-Identifier: MIT
// pocketmemo's window: a handheld screen (240×320) showing one memo at a time in the text view,
// the ink view or the empty screen, with the command bar at the bottom (the main toolbar with
// the "메뉴" menu) and above it the editing toolbar of the memo's kind. The rules live in
// PocketSession; this class shows them and turns taps into its commands.
#pragma once

#include "pocket/core/session.h"
#include "pocket/core/settings.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QActionGroup;
class QMenu;
class QStackedWidget;
class QToolBar;

namespace dm::pocket {

class EmptyView;
class InkView;
class TextView;

class PocketFrame : public QMainWindow, public SessionDisplay {
    Q_OBJECT
public:
    static constexpr QSize kScreenSize{240, 320};

    explicit PocketFrame(PocketSettings settings, QWidget* parent = nullptr);
    ~PocketFrame() override;

    // Reads the memo folder and shows the first memo.
    void start();

    PocketSession& session() { return *m_session; }
    const PocketSettings& settings() const { return m_settings; }
    TextView* textView() const { return m_text; }
    InkView* inkView() const { return m_ink; }
    EmptyView* emptyView() const { return m_empty; }
    QWidget* shownView() const;
    QToolBar* mainToolBar() const { return m_mainBar; }
    QToolBar* textToolBar() const { return m_textBar; }
    QToolBar* drawingToolBar() const { return m_drawBar; }
    // Actions by object name ("newMemo", "delete", "zoom150", ...), for the tests.
    QAction* command(const char* name) const;

    // SessionDisplay
    void showNothing() override;
    void showText(uint32_t background) override;
    void showDrawing(uint32_t background) override;
    void setBackground(uint32_t background) override;
    void drawingChanged() override;
    void titleChanged(const std::string& title) override;
    void memoSetChanged() override;

public slots:
    // A notice of the handheld sync provider: 1 synchronisation begins, 2 it ended.
    void syncUpdate(uint status);
    // Enables and checks every command for the memo shown and the settings.
    void updateCommands();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* addCommand(const char* name, const QString& text, const std::function<void()>& run);
    void buildCommands();
    void buildMenus();
    void buildToolBars();
    void showView(QWidget* view);
    void fillColourMenu();
    void chooseCustomColour();
    void showMemoList();
    void toggleCharFormat(int which);
    void setReadOnly(bool readOnly);

    PocketSettings m_settings;
    TextView* m_text;
    InkView* m_ink = nullptr;
    EmptyView* m_empty;
    QStackedWidget* m_stack;
    std::unique_ptr<PocketSession> m_session;
    QToolBar* m_mainBar = nullptr;
    QToolBar* m_textBar = nullptr;
    QToolBar* m_drawBar = nullptr;
    QMenu* m_menu = nullptr;
    QMenu* m_editMenu = nullptr;
    QMenu* m_colourMenu = nullptr;
    QMenu* m_zoomMenu = nullptr;
    QMenu* m_fontSizeMenu = nullptr;
    QMenu* m_penWidthMenu = nullptr;
    QMenu* m_penColourMenu = nullptr;
    bool m_editBarShown = true;
    bool m_closing = false;
    uint m_pendingSync = 0; // a notice that arrived while a dialog was open
};

} // namespace dm::pocket
