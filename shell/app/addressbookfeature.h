// SPDX-License-Identifier: MIT
// The address-book items of the program: "주소록 수정(&R)..." opens the editor of the current
// address-book folder (nothing while the directory server is the current book), and the own-entry
// check runs at start-up (silent, from the identity check) and after the settings change (with
// message 5022). Reads the settings, changes none.
#pragma once

#include "shell/features/feature.h"
#include "shell/features/programcontrol.h"

#include <QPointer>

#include <filesystem>

namespace dm::abookui {
class PersonDialog;
struct EditorContext;
}

namespace dm::app {

class CommandRouter;
class DialogRunner;

class AddressBookFeature : public Feature {
public:
    AddressBookFeature(const ProgramContext& context, const settings::Settings& values, CommandRouter& commands,
                       const DialogRunner& dialogs);

    void openEditor();
    // The own-entry check of the current book. Its dialog opens without waiting; returned when
    // one opened (nullptr while one is open already, or when the entry is there).
    abookui::PersonDialog* checkOwnEntry(bool silent);

    void settingsChanged(const settings::Settings& before) override; // the book may have changed
    void stop(std::vector<std::string>& failures) override; // an unanswered own-entry dialog cancels its edit

private:
    abookui::EditorContext editorContext() const;
    std::filesystem::path bookFolder() const;
    bool serverIsCurrent() const;

    const ProgramContext& m_context;
    const settings::Settings& m_values;
    const DialogRunner& m_dialogs;
    QPointer<abookui::PersonDialog> m_ownEntryDialog;
};

} // namespace dm::app
