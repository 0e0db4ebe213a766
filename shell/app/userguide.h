// SPDX-License-Identifier: MIT
// The user guide: an HTML page in Korean, kept in docs/guide/ and installed with the program
// under share/doc/deskmemo/guide/. "도움말(&L)..." opens it in the desktop's browser, or in a
// window of the program's own where no browser takes it; "정보(&A)..." says where it is.
#pragma once

#include "shell/features/feature.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class QTextBrowser;
class QUrl;

namespace dm::app {

class CommandRouter;

// Where the guide may be, best first: next to the installed program, in the data folders of the
// desktop (XDG_DATA_DIRS), and in the source tree the program was built from.
std::vector<std::filesystem::path> userGuideCandidates(const std::filesystem::path& programDir);
// The first candidate that exists; empty when none does.
std::filesystem::path findUserGuide(const std::vector<std::filesystem::path>& candidates);

// "도움말(&L)...": the guide in the desktop's browser; where none opens it, in the guide window
// "deskmemo 도움말"; a message when there is no guide.
class UserGuide : public Feature {
public:
    // `openInBrowser` hands an address to the desktop (QDesktopServices::openUrl unless replaced);
    // false when nothing took it.
    using BrowserOpener = std::function<bool(const QUrl&)>;
    UserGuide(CommandRouter& commands, std::vector<std::filesystem::path> candidates, BrowserOpener openInBrowser = {});
    ~UserGuide() override;
    // The guide found now (empty when none is).
    std::filesystem::path path() const { return findUserGuide(m_candidates); }
    void open();
    // The program's own guide window (null until it was needed).
    QTextBrowser* window() const { return m_window.get(); }

    void stop(std::vector<std::string>& failures) override;

private:
    std::vector<std::filesystem::path> m_candidates;
    BrowserOpener m_openInBrowser;
    std::unique_ptr<QTextBrowser> m_window;
};

} // namespace dm::app
