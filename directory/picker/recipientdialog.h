// SPDX-License-Identifier: MIT
// The dialogs in which a user chooses people: "받을 사람 지정" (a memo's recipients), its
// organisation-chart form, "회람 대상 지정" (a circular's route) and "초대 선택" (a chat
// invitation). One dialog with a variant: a source list on the left (an address-book folder or
// a directory community, chosen in "주소록 폴더"), the chosen list on the right, the name box,
// adding persons and whole groups, ordering, properties and the results.
#pragma once

#include "directory/addressbook/bookfolder.h"
#include "directory/addressbook/bookmodel.h"
#include "directory/picker/pickermodel.h"

#include <QDialog>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace dm::picker {

// Where the rows of the source list come from.
class RecipientSource {
public:
    virtual ~RecipientSource() = default;
    virtual QString label() const = 0; // the entry of "주소록 폴더"
    // An address-book folder (the book can be edited from the dialog) or something else.
    virtual std::optional<std::filesystem::path> folder() const { return std::nullopt; }
    virtual bool showsLastAccess() const { return false; }
    // The records, in file order; nullopt when the source cannot be read.
    virtual std::optional<std::vector<abook::Record>> read() = 0;
    // Told when read() fails.
    virtual QString failureText() const = 0;
};

// An address-book folder: VelPad.hdr (or the earlier product's book), read as readers do.
class FolderSource : public RecipientSource {
public:
    FolderSource(QString label, std::filesystem::path folder);
    QString label() const override { return m_label; }
    std::optional<std::filesystem::path> folder() const override { return m_folder; }
    std::optional<std::vector<abook::Record>> read() override;
    QString failureText() const override; // message 5015

private:
    QString m_label;
    std::filesystem::path m_folder;
};

// A directory community: a ".srv" file of the data folder that the directory client keeps.
class CommunitySource : public RecipientSource {
public:
    explicit CommunitySource(std::filesystem::path srvFile);
    QString label() const override; // "서버 커뮤니티: " and the file's base name
    bool showsLastAccess() const override { return true; }
    std::optional<std::vector<abook::Record>> read() override;
    QString failureText() const override; // "서버 주소록을 갱신 바랍니다."

private:
    std::filesystem::path m_file;
};

enum class PickerKind {
    Recipients,         // "받을 사람 지정"
    OrgChartRecipients, // "받을 사람 지정-조직도": its source is the organisation chart
    CircularRoute,      // "회람 대상 지정"
    ChatInvitation,     // "초대 선택"
};

enum class PickerResult {
    Cancelled,
    Kept,     // "확인": keep the edited list, send nothing
    Send,     // "보내기(&S)": the chosen list is the run list, in order
    OrgChart, // "조직도 보기": keep the list and choose from the organisation chart
};

// What the dialog needs from the program around it.
struct PickerContext {
    abook::BookFolders folders; // UseAddress1 and the two folders
    bool serverUse = false;     // ServerUse
    // The ".srv" files of the communities while logged on to the directory server (empty
    // otherwise); the directory client provides them.
    std::function<std::vector<std::filesystem::path>()> communityFiles;
    // The organisation chart, for PickerKind::OrgChartRecipients (the directory client).
    std::function<std::unique_ptr<RecipientSource>()> orgChartSource;
    // UseAddress1 changed with the source chosen (0, 1, or 2 for a community).
    std::function<void(int useAddress1)> useAddressChanged;
    // "주소록 수정(&E)...": edits the book of a folder (the address-book editor).
    std::function<void(const std::filesystem::path& folder)> editBook;
    // Runs the properties dialogs (and lets tests answer them); counted as open dialogs.
    std::function<int(QDialog&)> execDialog;
};

class RecipientDialog : public QDialog {
    Q_OBJECT
public:
    // `chosen` is the list handed in (a memo's saved recipients, a circular's route).
    RecipientDialog(PickerKind kind, PickerContext context, const std::vector<ChosenEntry>& chosen = {},
                    QWidget* parent = nullptr);
    ~RecipientDialog() override;

    // False when the source could not be read at opening (message 5015 has been shown): the
    // dialog is not to be shown.
    bool usable() const { return m_usable; }
    PickerResult pickerResult() const { return m_result; }
    std::vector<ChosenEntry> chosen() const { return m_chosen.entries(); }
    // "메모를 받은 사람은 '받을 사람 목록'에서 삭제 합니다."
    bool removeDelivered() const;
    void setRemoveDelivered(bool on);

    // ---- For tests and the window around it -----------------------------------------------
    QComboBox* sourceBox() const { return m_sources; }
    QTreeWidget* sourceList() const { return m_sourceList; }
    QTreeWidget* chosenList() const { return m_chosenList; }
    QLineEdit* nameBox() const { return m_nameBox; }
    QPushButton* button(const QString& text) const; // by its text, e.g. "추가(&A)"
    const std::vector<SourceRow>& rows() const { return m_rows; }

public slots:
    void addSelected();        // "추가(&A)", a double click on a source row
    void removeSelected();     // "삭제(&D)", a double click on a chosen entry
    void moveUp();             // "↑"
    void moveDown();           // "↓"
    void showProperties();     // "등록 정보(&I)..."
    void editBook();           // "주소록 수정(&E)..."
    void chooseSource(int index);
    void finish(dm::picker::PickerResult result);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildSources();
    bool loadSource(); // false after the failure was told
    void fillSourceList();
    void fillChosenList(std::optional<size_t> current = std::nullopt);
    void updateButtons();
    void nameEntered();
    std::vector<size_t> selectedSourceRows() const;
    std::vector<size_t> selectedChosen() const;
    int runDialog(QDialog& dialog);

    PickerKind m_kind;
    PickerContext m_context;
    std::vector<std::unique_ptr<RecipientSource>> m_sourceObjects;
    int m_current = -1;
    std::vector<abook::Record> m_records;
    std::vector<SourceRow> m_rows;
    ChosenList m_chosen;
    PickerResult m_result = PickerResult::Cancelled;
    bool m_usable = true;

    QComboBox* m_sources = nullptr;
    QTreeWidget* m_sourceList = nullptr;
    QTreeWidget* m_chosenList = nullptr;
    QLineEdit* m_nameBox = nullptr;
    QCheckBox* m_removeDelivered = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    QPushButton* m_properties = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_default = nullptr; // "보내기(&S)", or "확인" where there is no sending
    std::vector<QPushButton*> m_buttons;
};

// Runs a picker: builds it, runs it through `context.execDialog` (or exec) unless its source
// could not be read, and returns the dialog for its results.
std::unique_ptr<RecipientDialog> runPicker(PickerKind kind, PickerContext context,
                                           const std::vector<ChosenEntry>& chosen, bool removeDelivered = false,
                                           QWidget* parent = nullptr);

} // namespace dm::picker
