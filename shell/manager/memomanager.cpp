// SPDX-License-Identifier: MIT
#include "shell/manager/memomanager.h"

#include "platform/prompter.h"
#include "platform/qt/modalcounter.h"
#include "shell/manager/managertexts.h"
#include "shell/manager/managerwindow.h"
#include "shell/memowindow/storemessages.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRubberBand>
#include <QScreen>
#include <QVBoxLayout>

namespace dm::manager {

// The recycle bin is built over the host's memo store, so host.memoStore() is called during
// construction; m_host is a reference, and the host has to outlive the manager.
MemoManager::MemoManager(ManagerHost& host, QObject* parent) : QObject(parent), m_host(host), m_bin(host.memoStore()) {}

// Destroying the manager also destroys whatever manager window and notice are still alive.
MemoManager::~MemoManager() { closeWindows(); }

// Both members are QPointers, so a window that already went away (the notice deletes itself on
// close) reads as null here, and deleting null does nothing.
void MemoManager::closeWindows() {
    delete m_window;
    delete m_notice;
}

// A locked memo returns false before anything else happens. The deferred body is loaded before the
// content test because memoHasContent reads window.memo(). A failed load is reported and stops the
// discard before any question, sound or copy.
bool MemoManager::discard(memowindow::MemoWindow& window, Ask ask) {
    if (window.memo().state.locked) return false;
    memo::MemoStore& store = m_host.memoStore();
    if (!memowindow::reportStoreStatus(store.loadDeferredBody(window))) return false;
    window.prepareWrite();
    if (ask == Ask::IfContent && memo::memoHasContent(window.memo())) {
        Prompt question{text::kAskDiscard, {}, PromptIcon::Question, PromptButtons::YesNo};
        if (prompter().ask(question) != PromptAnswer::Yes) return false;
    }
    m_host.playDiscardSound();
    // The rectangle and visibility are read before m_bin.discard, because after it the window is
    // gone and only these copies remain for the animation.
    const QRect from = window.frameGeometry();
    const bool visible = window.isVisible();
    const memo::DiscardResult result = m_bin.discard(m_host.openMemoList(), window, m_host.managerSettings().useRecycled);
    // Any result other than Discarded leaves the memo on the desktop, with no animation and no
    // refresh of the manager window.
    if (result != memo::DiscardResult::Discarded) {
        memowindow::reportStoreStatus(m_bin.problem()); // the memo stays; say why
        return false;
    }
    // The flying frame is shown only for a window that was visible and only when the animation
    // setting is on.
    if (visible && m_host.managerSettings().animation) animateAway(from);
    memosChanged();
    return true;
}

void MemoManager::animateAway(const QRect& from) {
    // The window is gone already; a frame of its size flies off towards the screen's corner
    // without holding anything up.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    // The band has no parent; the animation is parented to the band, and the band is deleted when
    // the animation finishes. For example, a frame at (100,100) sized 300x200 shrinks over 200 ms
    // to a 1x1 rectangle at the available area's bottom-right corner.
    auto* band = new QRubberBand(QRubberBand::Rectangle);
    band->setGeometry(from);
    band->show();
    auto* flight = new QPropertyAnimation(band, "geometry", band);
    flight->setDuration(200);
    flight->setStartValue(from);
    flight->setEndValue(QRect(screen->availableGeometry().bottomRight(), QSize(1, 1)));
    connect(flight, &QPropertyAnimation::finished, band, &QObject::deleteLater);
    flight->start();
}

void MemoManager::discardAll() {
    if (qt::ModalCounter::count() > 0 || m_host.openMemoList().count() == 0) return;
    Prompt question{text::kAskDiscardAll, {}, PromptIcon::Question, PromptButtons::YesNo};
    question.defaultAnswer = PromptAnswer::No;
    if (prompter().ask(question) != PromptAnswer::Yes) return;
    // Unlocked windows are counted before the discard because discardAll returns how many it
    // discarded. For example, with 5 open memos and 1 locked, unlocked is 4; a return of 3 means
    // one copy failed, and the bin's problem is reported.
    const size_t unlocked = [&] {
        size_t n = 0;
        for (memowindow::MemoWindow* w : m_host.openMemoWindows()) n += w->memo().state.locked ? 0 : 1;
        return n;
    }();
    // A memo whose copy could not be written stays on the desktop; the last reason is told.
    if (m_bin.discardAll(m_host.openMemoList(), m_host.managerSettings().useRecycled) < unlocked)
        memowindow::reportStoreStatus(m_bin.problem());
    // This runs whether or not a problem was reported, since some memos may still have gone.
    memosChanged();
}

// Nothing is checked while a counted dialog is open; noticeDue decides whether the notice is
// shown.
void MemoManager::tick() {
    if (qt::ModalCounter::count() > 0) return;
    if (m_bin.noticeDue()) showNotice();
}

void MemoManager::showNotice() {
    // A notice that is due again while one is already open raises that notice instead of opening a
    // second.
    if (m_notice) {
        m_notice->raise();
        return;
    }
    // The dialog has no parent and deletes itself on close. WA_QuitOnClose is off so that closing
    // it never ends the program when it is the last window.
    auto* notice = new QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setAttribute(Qt::WA_QuitOnClose, false);
    notice->setWindowTitle(QString::fromUtf8(text::kNoticeTitle));
    auto* layout = new QVBoxLayout(notice);
    layout->addWidget(new QLabel(QString::fromUtf8(text::kNoticeText)));
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QString::fromUtf8(text::kNoticeOk));
    auto* openManager = new QPushButton(QString::fromUtf8(text::kNoticeOpenManager));
    ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(openManager);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, notice, &QDialog::accept);
    // accept() closes the dialog before open(); like close(), it deletes a dialog that has
    // WA_DeleteOnClose, which leaves m_notice null.
    connect(openManager, &QPushButton::clicked, this, [this, notice] {
        notice->accept();
        open();
    });
    m_notice = notice;
    notice->show(); // the tick goes on while it is open
}

// The first call creates the window; later calls refresh the existing one before it is shown,
// raised and activated.
void MemoManager::open() {
    if (!m_window) m_window = new ManagerWindow(m_host, m_bin);
    else m_window->refresh();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void MemoManager::memosChanged() {
    // Only a visible window is refreshed, and refreshSoon merges a burst of calls into one
    // refresh.
    if (m_window && m_window->isVisible()) m_window->refreshSoon();
}

} // namespace dm::manager
