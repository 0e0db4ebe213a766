// SPDX-License-Identifier: MIT
// The settings page "주소록 파일 폴더": the two address-book folders and which book is current
// (folder 1, folder 2 or the directory server).
#pragma once

#include "directory/abookui/editorcontext.h"
#include "directory/addressbook/bookfolder.h"

#include <QWidget>

class QLineEdit;
class QRadioButton;

namespace dm::abookui {

class BookFolderPage : public QWidget {
    Q_OBJECT
public:
    explicit BookFolderPage(EditorContext context, QWidget* parent = nullptr);

    void load(const abook::BookFolders& folders);
    // Takes the fields into `folders`. An empty field takes the data folder. When the current
    // folder changed it must be able to hold a book, else message 5021, the focus goes to its
    // field and false is returned (the page stays open). `currentChanged` tells the caller to
    // run the own-entry check.
    bool apply(abook::BookFolders& folders, bool* currentChanged = nullptr);

    QLineEdit* folderEdit(int book) const { return book == 1 ? m_book1 : m_book2; }
    QRadioButton* choice(int useAddress1) const;

public slots:
    void browse(int book); // the folder chooser, prompt 5023

private:
    EditorContext m_context;
    abook::BookFolders m_loaded;
    QLineEdit* m_book1;
    QLineEdit* m_book2;
    QRadioButton* m_use1;
    QRadioButton* m_use2;
    QRadioButton* m_useServer;
};

} // namespace dm::abookui
