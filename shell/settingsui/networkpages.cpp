// SPDX-License-Identifier: MIT
// The pages "나의 네트워크 정보", "주소록 파일 폴더" and "부재중".
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "directory/abookui/messages.h"
#include "platform/prompter.h"
#include "shell/settings/addressbooksettings.h"
#include "shell/settingsui/controls.h"
#include "shell/settingsui/extnetworkdialog.h"
#include "shell/settingsui/settingspages.h"

namespace dm::settingsui {

// The computer name and IP address are shown as labels only; commit writes back just the editable
// fields.
MyNetworkPage::MyNetworkPage(SettingsDialog& dialog) : SettingsPage(dialog, QString::fromUtf8("나의 네트워크 정보")) {
    m_owner = makeField(s().owner, "Owner", 254, this);
    m_id = makeField(s().id, "ID", 254, this);
    m_email = makeField(s().eMail, "EMail", 254, this);
    auto* computer = new QLabel(QString::fromStdString(context().computerName), this);
    auto* address = new QLabel(QString::fromStdString(context().ipAddress), this);
    m_chatId = makeField(s().chatId, "ChatID", 254, this);
    // The box shows the inverse of addrIsNumber: checked means the address is used as a name, and
    // commit inverts it back.
    m_nameAddress = makeCheck("IP 주소를 이름으로 사용 (DNS에 등록이 필요함) ", "AddrIsNumber", !s().addrIsNumber, this);
    auto* extended = new QPushButton(QString::fromUtf8("고급(&E)..."), this);
    extended->setObjectName("Extended");
    connect(extended, &QPushButton::clicked, this, &MyNetworkPage::openExtended);

    auto* form = new QFormLayout(this);
    form->addRow(QString::fromUtf8("이름 :"), m_owner);
    form->addRow(QString::fromUtf8("ID :"), m_id);
    form->addRow(QString::fromUtf8("E-Mail :"), m_email);
    form->addRow(QString::fromUtf8("컴퓨터 이름 :"), computer);
    form->addRow(QString::fromUtf8("IP 주소 :"), address);
    form->addRow(QString::fromUtf8("대화명 :"), m_chatId);
    form->addRow(m_nameAddress);
    form->addRow(extended);
}

// The extended dialog edits the same settings object directly, so its OK takes effect before this
// page commits. Only a restart it asked for is passed on to the settings dialog.
void MyNetworkPage::openExtended() {
    ExtNetworkDialog ext(s(), context().defaultDirectoryHost, this);
    if (ext.exec() == QDialog::Accepted && ext.restartRequested()) m_dialog.requestRestart();
}

bool MyNetworkPage::commit() {
    s().owner = fieldText(m_owner);
    s().id = fieldText(m_id);
    s().eMail = fieldText(m_email);
    // The chat ID is trimmed and then passed through cutChatId before it is stored.
    s().chatId = settings::cutChatId(fieldText(m_chatId));
    s().addrIsNumber = !m_nameAddress->isChecked();
    return true;
}

AddressBookPage::AddressBookPage(SettingsDialog& dialog) : SettingsPage(dialog, QString::fromUtf8("주소록 파일 폴더")) {
    m_use = new QComboBox(this);
    m_use->setObjectName("UseAddress1");
    m_use->addItems({QString::fromUtf8("주소록 폴더 1"), QString::fromUtf8("주소록 폴더 2"), QString::fromUtf8("zidi 서버")});
    // Stored values above 2 select the last entry, the directory server, since the list has three
    // entries.
    m_use->setCurrentIndex(int(std::min<uint32_t>(s().useAddress1, 2)));
    m_book1 = makeField(s().addressBook1, "AddressBook1", 254, this);
    m_book2 = makeField(s().addressBook2, "AddressBook2", 254, this);

    auto* form = new QFormLayout(this);
    form->addRow(QString::fromUtf8("사용할 주소록 :"), m_use);
    for (QLineEdit* edit : {m_book1, m_book2}) {
        auto* row = new QHBoxLayout;
        auto* browse = new QPushButton(QString::fromUtf8("찾아보기..."), this);
        // The lambda captures the field it belongs to, so each browse button fills its own folder.
        // The folder dialog starts at the field's current text, and a cancelled choice leaves the
        // field as it was.
        connect(browse, &QPushButton::clicked, this, [this, edit] {
            QString chosen = QFileDialog::getExistingDirectory(this, QString::fromUtf8(abookui::msg::kChooseBookFolder), edit->text());
            if (!chosen.isEmpty()) edit->setText(chosen);
        });
        row->addWidget(edit);
        row->addWidget(browse);
        form->addRow(edit == m_book1 ? QString::fromUtf8("주소록 폴더 1 :") : QString::fromUtf8("주소록 폴더 2 :"), row);
    }
}

bool AddressBookPage::commit() {
    // Empty fields take the data folder; a new current folder must be able to hold the book.
    const abook::BookFolders before = settings::bookFolders(s(), context().environment.dataRoot);
    const abook::FolderChoice choice =
        abook::chooseBookFolders(before, m_use->currentIndex(), fieldText(m_book1), fieldText(m_book2));
    if (choice.refusedBook) {
        showMessage(abookui::msg::kBookFolderUnusable, PromptIcon::Warning);
        // refusedBook is 1 for the first folder, and any other nonzero value points at the second
        // field. The field is focused with its text selected for retyping.
        QLineEdit* edit = choice.refusedBook == 1 ? m_book1 : m_book2;
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    // Only an accepted choice is stored; on refusal the settings keep their previous folders.
    settings::storeBookFolders(choice.folders, s());
    return true;
}

AbsencePage::AbsencePage(SettingsDialog& dialog) : SettingsPage(dialog, QString::fromUtf8("부재중")) {
    m_sleep = makeCheck("부재중 상태", "Sleep", s().sleep, this);
    m_text = new QPlainTextEdit(QString::fromStdString(s().sleepText), this);
    m_text->setObjectName("SleepText");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_sleep);
    layout->addWidget(new QLabel(QString::fromUtf8("안내문구 :"), this));
    layout->addWidget(m_text);
}

bool AbsencePage::commit() {
    s().sleep = m_sleep->isChecked();
    // The notice text is stored untrimmed, line breaks included, unlike the single-line fields.
    s().sleepText = m_text->toPlainText().toStdString();
    return true;
}

} // namespace dm::settingsui
