// SPDX-License-Identifier: MIT
// The user guide: an HTML page in Korean, kept in docs/guide/ and installed with the program
// under share/doc/deskmemo/guide/. "도움말(&L)..." opens it in the desktop's browser; "정보(&A)..."
// says where it is.
#pragma once

#include "shell/features/feature.h"

#include <filesystem>
#include <vector>

namespace dm::app {

class CommandRouter;

// Where the guide may be, best first: next to the installed program, in the data folders of the
// desktop (XDG_DATA_DIRS), and in the source tree the program was built from.
std::vector<std::filesystem::path> userGuideCandidates(const std::filesystem::path& programDir);
// The first candidate that exists; empty when none does.
std::filesystem::path findUserGuide(const std::vector<std::filesystem::path>& candidates);

// "도움말(&L)...": the guide in the desktop's browser, or a message saying why not.
class UserGuide : public Feature {
public:
    UserGuide(CommandRouter& commands, std::vector<std::filesystem::path> candidates);
    // The guide found now (empty when none is).
    std::filesystem::path path() const { return findUserGuide(m_candidates); }
    void open() const;

private:
    std::vector<std::filesystem::path> m_candidates;
};

} // namespace dm::app
