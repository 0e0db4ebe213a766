// SPDX-License-Identifier: MIT
// The dialogs in which a user chooses people: "받을 사람 지정" (a memo's recipients), its
// organisation-chart form, "회람 대상 지정" (a circular's route) and "초대 선택" (a chat
// invitation). One dialog with a variant: a source list on the left (an address-book folder or
// a directory community, chosen in "주소록 폴더", or the organisation chart with its search row,
// status line and "중지"), the chosen list on the right, the name box, adding persons and whole
// groups, ordering, properties and the results.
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
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace dm::picker {

// What a source lists: rows in the order shown, and the address-book records behind them (the
// properties dialogs find a group's members there; empty where there are none).
struct SourceListing {
    std::vector<SourceRow> rows;
    std::vector<abook::Record> records;
};

// What a source tells the dialog about a listing.
struct SourceReport {
    std::optional<SourceListing> listing; // the new rows; none: the rows shown stay
    QString status;                       // the status line below the list; null: unchanged
    QString message;                      // a message box to show, or empty
    bool failed = false;                  // the source could not be listed
};

// Where the rows of the source list come from. A source lists when asked and tells what it
// found through reported(): a file read on the spot reports before load() returns, a server
// request reports later, so the dialog never waits. Only the latest request of a source
// reports; abandon() (and the source's end) gives it up.
class RecipientSource : public QObject {
    Q_OBJECT
public:
    enum class SearchBy { Name, Department };

    virtual QString label() const = 0; // the entry of "주소록 폴더"
    // An address-book folder (the book can be edited from the dialog) or something else.
    virtual std::optional<std::filesystem::path> folder() const { return std::nullopt; }
    virtual bool showsLastAccess() const { return false; }
    virtual bool showsDepartment() const { return false; } // a "부서" column in place of "ID"
    virtual bool searches() const { return false; }       // by name and by department

    // Lists the source. The default reads the records on the spot (read()) and sorts the rows.
    virtual void load();
    // Opens a row for which opensListing() holds (the chart's parent or subgroup).
    virtual void open(const SourceRow& /*row*/) {}
    // Searches the source; `text` is not empty.
    virtual void search(SearchBy /*by*/, const QString& /*text*/) {}
    // Gives up the request under way; nothing is reported for it.
    virtual void abandon() {}
    // Whether a request is under way (busyChanged() tells when that changes).
    virtual bool busy() const { return false; }

    // The records, in file order; nullopt when the source cannot be read (sources read on the
    // spot).
    virtual std::optional<std::vector<abook::Record>> read() { return std::nullopt; }
    // Told when read() fails.
    virtual QString failureText() const { return {}; }

signals:
    void reported(const dm::picker::SourceReport& report);
    void busyChanged(bool busy);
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
    // The organisation chart, for PickerKind::OrgChartRecipients (the directory client); the
    // dialog owns what it returns.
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
    QLineEdit* searchBox() const { return m_searchBox; }
    QString statusText() const;
    RecipientSource* currentSource() const;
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
    void search(dm::picker::RecipientSource::SearchBy by); // "이름 찾기(&F)", "부서 찾기(&G)"
    void finish(dm::picker::PickerResult result);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildSources();
    bool loadSource(); // false after the failure was told
    void takeReport(RecipientSource* source, const SourceReport& report);
    void activateRow(QTreeWidgetItem* item);
    void fillSourceList();
    void fitListsToColumns();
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
    bool m_loadFailed = false;

    QComboBox* m_sources = nullptr;
    QTreeWidget* m_sourceList = nullptr;
    QTreeWidget* m_chosenList = nullptr;
    QLineEdit* m_nameBox = nullptr;
    QWidget* m_searchRow = nullptr;
    QLineEdit* m_searchBox = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_stop = nullptr;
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

Q_DECLARE_METATYPE(dm::picker::SourceReport)
