// SPDX-License-Identifier: MIT
#include "shell/statuscheck/statuscheckfeature.h"

#include "directory/abookui/messages.h"
#include "platform/prompter.h"
#include "shell/features/commandrouter.h"
#include "shell/settings/addressbooksettings.h"

namespace dm::app {

// Keeps context and values by reference and routes the UserStatus command to open.
StatusCheckFeature::StatusCheckFeature(const ProgramContext& context, const settings::Settings& values,
                                       CommandRouter& commands)
    : m_context(context), m_values(values) {
    commands.handle(Command::UserStatus, [this] { open(); });
}

// m_dialog is a QPointer that turns null once a closed window deletes itself, so only a still-open
// window is deleted here.
StatusCheckFeature::~StatusCheckFeature() { delete m_dialog; }

statuscheck::StatusCheckDialog* StatusCheckFeature::open() {
    if (m_dialog) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return m_dialog;
    }
    const abook::BookFolders folders = settings::bookFolders(m_values, m_context.dataRoot);
    // The server's book is refused with a message, and no window opens.
    if (abook::serverIsCurrent(folders)) {
        showMessage(kServerBookNotChecked);
        return nullptr;
    }
    // An unreadable book gives a warning and null.
    const std::optional<abook::ReadResult> book = abook::readBook(abook::currentBookFolder(folders), abook::RecordSet::Book);
    if (!book) {
        showMessage(abookui::msg::kBookBusyOrMissing, PromptIcon::Warning);
        return nullptr;
    }
    std::vector<abook::PersonRecord> persons;
    // Only person records become rows; other record kinds in the book are skipped.
    for (const abook::Record& record : book->records)
        if (const auto* person = std::get_if<abook::PersonRecord>(&record)) persons.push_back(*person);

    statuscheck::ProbeNetwork network;
    network.ownAddress = QString::fromStdString(m_context.ownAddress);
    network.port = quint16(m_context.port);
    // m_ping is the ICMP pinger unless setPinger replaced it.
    network.ping = m_ping;
    m_dialog = new statuscheck::StatusCheckDialog(statuscheck::rowsOfBook(persons), std::move(network));
    // Closing deletes the window, and the QPointer then lets the next open build a fresh one.
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->show();
    return m_dialog;
}

// Closes any open window; nothing is added to failures.
void StatusCheckFeature::stop(std::vector<std::string>&) { delete m_dialog; }

} // namespace dm::app
