// SPDX-License-Identifier: MIT
#include "shell/app/userguide.h"

#include "platform/prompter.h"
#include "shell/features/commandrouter.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QUrl>

namespace dm::app {
namespace {
// Joined onto each data folder by userGuideCandidates: a program in /usr/bin gives
// /usr/share/doc/deskmemo/guide/index.html first, then the same tail under every generic data
// location.
constexpr const char* kGuideInDataDir = "doc/deskmemo/guide/index.html";
}

std::vector<std::filesystem::path> userGuideCandidates(const std::filesystem::path& programDir) {
    // The program folder's parent comes first, so an installed copy beside the program wins over
    // the desktop's data folders and the source tree.
    std::vector<std::filesystem::path> candidates{programDir.parent_path() / "share" / kGuideInDataDir};
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        candidates.push_back(std::filesystem::path(dir.toStdString()) / kGuideInDataDir);
#ifdef DM_SOURCE_GUIDE
    candidates.push_back(DM_SOURCE_GUIDE);
#endif
    return candidates;
}

std::filesystem::path findUserGuide(const std::vector<std::filesystem::path>& candidates) {
    for (const std::filesystem::path& p : candidates) {
        std::error_code ec;
        // The error_code overloads keep an unreadable candidate from throwing, so the search goes
        // on to the next one; the first regular file in list order is the answer.
        if (std::filesystem::is_regular_file(p, ec)) return std::filesystem::weakly_canonical(p, ec);
    }
    return {};
}

UserGuide::UserGuide(CommandRouter& commands, std::vector<std::filesystem::path> candidates, BrowserOpener openInBrowser)
    : m_candidates(std::move(candidates)), m_openInBrowser(std::move(openInBrowser)) {
    // With no opener handed in, the desktop's default handler for the URL is used.
    if (!m_openInBrowser) m_openInBrowser = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    // The handler captures this, so the router must not call it after the feature is gone.
    commands.handle(Command::Help, [this] { open(); });
}

UserGuide::~UserGuide() = default;

void UserGuide::open() {
    // path() searches the candidates again on every open, so a guide installed or removed while
    // the program runs is noticed.
    const std::filesystem::path guide = path();
    if (guide.empty()) {
        showMessage("도움말 파일을 찾을 수 없습니다.", PromptIcon::Warning);
        return;
    }
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(guide.string()));
    // Once a browser took the page, the program's own window is left as it was, made or not.
    if (m_openInBrowser(url)) return;
    // A desktop without a browser still shows the guide: the page and its pictures are plain
    // enough for the toolkit's own viewer.
    if (!m_window) {
        m_window = std::make_unique<QTextBrowser>();
        // Closing the guide window must not end the program, even when no other window is visible.
        m_window->setAttribute(Qt::WA_QuitOnClose, false);
        m_window->setWindowTitle(QStringLiteral("deskmemo 도움말"));
        m_window->setOpenExternalLinks(true);
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        // Capped at 760x640 and shrunk to the screen's free area: 1366x728 gives 760x640, 640x480
        // gives 640x480; without a primary screen 1024x768 is assumed.
        m_window->resize(std::min(760, area.width()), std::min(640, area.height()));
    }
    if (m_window->source() == url) m_window->reload(); // the page may have changed since
    else m_window->setSource(url);
    // Empty text means the viewer could not read the page, so the message names the file instead
    // of showing a blank window.
    if (m_window->toPlainText().isEmpty()) {
        showMessage("도움말을 열 수 없습니다: " + guide.string(), PromptIcon::Warning);
        return;
    }
    // raise and activateWindow bring a window that is already open to the front again.
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

// The guide window is destroyed here so it does not outlive the program's shutdown; no failures
// are reported.
void UserGuide::stop(std::vector<std::string>&) { m_window.reset(); }

} // namespace dm::app
