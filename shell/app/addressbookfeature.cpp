// SPDX-License-Identifier: MIT
#include "shell/app/addressbookfeature.h"

#include "directory/abookui/bookeditordialog.h"
#include "directory/abookui/persondialog.h"
#include "shell/settings/addressbooksettings.h"
#include "shell/features/commandrouter.h"
#include "shell/features/dialogrunner.h"

namespace dm::app {

// The command handler captures this, so the router must not run it after this feature is
// destroyed.
AddressBookFeature::AddressBookFeature(const ProgramContext& context, const settings::Settings& values,
                                       CommandRouter& commands, const DialogRunner& dialogs)
    : m_context(context), m_values(values), m_dialogs(dialogs) {
    commands.handle(Command::AddressBook, [this] { openEditor(); });
}

// The book folders are recomputed from the current settings on every call, so a settings change
// takes effect without any cached state.
bool AddressBookFeature::serverIsCurrent() const {
    return abook::serverIsCurrent(settings::bookFolders(m_values, m_context.dataRoot));
}

std::filesystem::path AddressBookFeature::bookFolder() const {
    return abook::currentBookFolder(settings::bookFolders(m_values, m_context.dataRoot));
}

abookui::EditorContext AddressBookFeature::editorContext() const {
    abookui::EditorContext context;
    // The address this desktop goes by: the numeric one, or the name when so configured.
    const bool byName = !m_values.addrIsNumber && !m_values.myAddress.empty();
    context.own = settings::ownIdentity(m_values, byName ? m_values.myAddress : m_context.ownAddress);
    context.execDialog = m_dialogs.asFunction();
    return context;
}

void AddressBookFeature::openEditor() {
    if (serverIsCurrent()) return;
    abookui::openBookEditor(bookFolder(), editorContext());
}

abookui::PersonDialog* AddressBookFeature::checkOwnEntry(bool silent) {
    // An open own-entry dialog blocks a second check. The QPointer turns null once that dialog is
    // destroyed, which allows the next check.
    if (m_ownEntryDialog || serverIsCurrent()) return nullptr;
    m_ownEntryDialog = abookui::startOwnEntryCheck(bookFolder(), editorContext(), silent);
    return m_ownEntryDialog;
}

// The earlier settings are not compared. m_values is a reference to the live settings, so every
// change reruns a non-silent check against the new values.
void AddressBookFeature::settingsChanged(const settings::Settings&) { checkOwnEntry(false); }

// Deleting through the QPointer does nothing when the dialog is already gone, since it then holds
// null; no failure is reported.
void AddressBookFeature::stop(std::vector<std::string>&) { delete m_ownEntryDialog; }

} // namespace dm::app
