// SPDX-License-Identifier: MIT
#include "directory/abookui/bookfolderpage.h"

#include "directory/abookui/messages.h"
#include "platform/prompter.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace dm::abookui {

namespace fs = std::filesystem;

// The three radio buttons share one parent, so Qt's auto-exclusive radio buttons keep exactly one
// of them checked. The grid puts the radio buttons in column 0, the folder fields in column 1 and
// the browse buttons in column 2, and the server choice spans the whole third row.
BookFolderPage::BookFolderPage(EditorContext context, QWidget* parent) : QWidget(parent), m_context(std::move(context)) {
    setWindowTitle(QStringLiteral("주소록 파일 폴더"));
    m_use1 = new QRadioButton(QStringLiteral("주소록 폴더 1"), this);
    m_use2 = new QRadioButton(QStringLiteral("주소록 폴더 2"), this);
    m_useServer = new QRadioButton(QStringLiteral("서버 주소록"), this);
    m_book1 = new QLineEdit(this);
    m_book2 = new QLineEdit(this);
    auto* browse1 = new QPushButton(QStringLiteral("찾아보기..."), this);
    auto* browse2 = new QPushButton(QStringLiteral("찾아보기..."), this);
    connect(browse1, &QPushButton::clicked, this, [this] { browse(1); });
    connect(browse2, &QPushButton::clicked, this, [this] { browse(2); });
    auto* grid = new QGridLayout;
    grid->addWidget(m_use1, 0, 0);
    grid->addWidget(m_book1, 0, 1);
    grid->addWidget(browse1, 0, 2);
    grid->addWidget(m_use2, 1, 0);
    grid->addWidget(m_book2, 1, 1);
    grid->addWidget(browse2, 1, 2);
    grid->addWidget(m_useServer, 2, 0, 1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
}

// Maps a stored choice to its button: 0 gives folder 1, 1 gives folder 2, and any other value
// gives the server button.
QRadioButton* BookFolderPage::choice(int useAddress1) const {
    return useAddress1 == 0 ? m_use1 : useAddress1 == 1 ? m_use2 : m_useServer;
}

// Keeps the folders as loaded, so apply can tell what changed and carry over the fields this page
// does not show.
void BookFolderPage::load(const abook::BookFolders& folders) {
    m_loaded = folders;
    // An unset folder is shown as the data folder, so the field is never blank. For example, book1
    // "" with dataFolder "/data" shows "/data".
    m_book1->setText(QString::fromStdString((folders.book1.empty() ? folders.dataFolder : folders.book1).string()));
    m_book2->setText(QString::fromStdString((folders.book2.empty() ? folders.dataFolder : folders.book2).string()));
    // Stored values above 2 all select the server button; for example, 5 checks the third radio
    // button.
    choice(folders.useAddress1 >= 2 ? 2 : folders.useAddress1)->setChecked(true);
}

void BookFolderPage::browse(int book) {
    // An empty answer means the chooser was cancelled, and the field keeps its text.
    QString chosen = m_context.chooseFolder(this, QString::fromUtf8(msg::k5023));
    if (!chosen.isEmpty()) folderEdit(book)->setText(chosen);
}

bool BookFolderPage::apply(abook::BookFolders& folders, bool* currentChanged) {
    // Starts from the loaded folders, so the data folder and any stored server value above 2 pass
    // through unchanged.
    abook::BookFolders next = m_loaded;
    auto fieldFolder = [&](QLineEdit* edit) {
        QString text = edit->text().trimmed();
        // A blank or whitespace-only field becomes the data folder, matching what load shows for
        // an unset folder.
        return text.isEmpty() ? m_loaded.dataFolder : fs::path(text.toStdString());
    };
    next.book1 = fieldFolder(m_book1);
    next.book2 = fieldFolder(m_book2);
    // A server value already above 2 is kept as it is (5 stays 5); otherwise the server is stored
    // as 2.
    if (m_useServer->isChecked())
        next.useAddress1 = m_loaded.useAddress1 >= 2 ? m_loaded.useAddress1 : 2;
    else
        next.useAddress1 = m_use2->isChecked() ? 1 : 0;

    // Switching to or from the server counts as a change. When the server stays current, edits to
    // either folder field do not count. Otherwise the change compares the current folder before
    // and after; for example, use 0 on "/one" changing to folder 2 with an empty field gives the
    // data folder, which is a change.
    bool changed = abook::serverIsCurrent(next) != abook::serverIsCurrent(m_loaded) ||
                   (!abook::serverIsCurrent(next) && abook::currentBookFolder(next) != abook::currentBookFolder(m_loaded));
    // Only a changed current folder is probed, so a missing folder that is not current is
    // accepted.
    if (changed && !abook::serverIsCurrent(next) && !abook::folderCanHoldBook(abook::currentBookFolder(next))) {
        showMessage(msg::k5021, PromptIcon::Warning);
        // The refused field is the one for the chosen folder: folder 2 when useAddress1 is 1,
        // folder 1 otherwise.
        QLineEdit* edit = next.useAddress1 == 1 ? m_book2 : m_book1;
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    folders = next;
    // The next apply compares against what was just taken, so a repeated OK does not report the
    // change again.
    m_loaded = next;
    if (currentChanged) *currentChanged = changed;
    return true;
}

} // namespace dm::abookui
