// SPDX-License-Identifier: MIT
#include "shell/messaging/desk.h"

#include "directory/picker/recipientdialog.h"
#include "platform/qt/modalcounter.h"
#include "shell/settings/addressbooksettings.h"
#include "shell/settings/settings.h"

#include <QDialog>

namespace dm::messaging {

int MessagingDesk::runDialog(QDialog& dialog) {
    // The scope counts the dialog as open for as long as exec runs.
    qt::ModalScope modal;
    return dialog.exec();
}

// The lambdas capture this, so the context must not outlive the desk. They call the virtual
// methods, so overrides such as a test's runDialog are the ones used.
picker::PickerContext MessagingDesk::pickerContext() {
    const settings::Settings& s = settings();
    picker::PickerContext context;
    context.folders = settings::bookFolders(s, dataRoot());
    context.serverUse = s.serverUse;
    context.useAddressChanged = [this](int use) { setAddressSource(use); };
    context.editBook = [this](const std::filesystem::path& folder) { editAddressBook(folder); };
    context.execDialog = [this](QDialog& d) { return runDialog(d); };
    return context;
}

} // namespace dm::messaging
