// SPDX-License-Identifier: MIT
#include "shell/app/userguide.h"

#include "platform/prompter.h"
#include "shell/features/commandrouter.h"

#include <QDesktopServices>
#include <QStandardPaths>
#include <QUrl>

namespace dm::app {
namespace {
constexpr const char* kGuideInDataDir = "doc/deskmemo/guide/index.html";
}

std::vector<std::filesystem::path> userGuideCandidates(const std::filesystem::path& programDir) {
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
        if (std::filesystem::is_regular_file(p, ec)) return std::filesystem::weakly_canonical(p, ec);
    }
    return {};
}

UserGuide::UserGuide(CommandRouter& commands, std::vector<std::filesystem::path> candidates)
    : m_candidates(std::move(candidates)) {
    commands.handle(Command::Help, [this] { open(); });
}

void UserGuide::open() const {
    const std::filesystem::path guide = path();
    if (guide.empty()) {
        showMessage("도움말 파일을 찾을 수 없습니다.", PromptIcon::Warning);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(guide.string()))))
        showMessage("도움말을 열 수 없습니다: " + guide.string(), PromptIcon::Warning);
}

} // namespace dm::app
