// SPDX-License-Identifier: MIT
// The memo manager "메모 선택창": the folder tree (root "deskmemo", the user folders and the
// recycle bin) beside the list of the selected folder's memos, with the stacking buttons, delete,
// send, restore and empty, the folder commands, dragging memos between folders, and a search box
// that finds memos of every folder by their text and names as one types. It follows the memo
// files live and never opens memo windows of its own: memos of other folders are read from their
// files.
#pragma once

#include "memo/recyclebin.h"
#include "memo/search.h"
#include "shell/manager/managerhost.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

class QFileSystemWatcher;
class QLineEdit;
class QMimeData;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace dm::manager {

// The registered format of dragged rows; its payload is the memo files' paths, one per line (UTF-8).
inline constexpr const char* kMemoItemFormat = "ZEZudManagerMemoItem";

class ManagerWindow : public QWidget {
    Q_OBJECT
public:
    ManagerWindow(ManagerHost& host, memo::RecycleBin& bin);
    ~ManagerWindow() override;

    // One row of the list: a memo of the selected folder (or a search hit), open on the desktop
    // (`window` set) or only a file.
    struct Row {
        std::filesystem::path file;
        std::string folder;
        QPointer<memowindow::MemoWindow> window;
        std::string text; // the row's first column
        std::string kind; // the short kind label
        bool locked = false;
    };

    // Fills tree and list again (the ◎ button); the selection of folder and rows is kept where
    // it still exists, else the first row is selected.
    void refresh();
    // Refreshes soon, once for any number of calls (memo windows came or went, files changed).
    void refreshSoon();

    // The folder whose memos the list shows ("" for the data root).
    std::string selectedFolder() const;
    void selectFolder(const std::string& folder);
    const std::vector<Row>& rows() const { return m_rows; }
    // Selects the rows at `indexes` (list order).
    void selectRows(const std::vector<int>& indexes);
    std::vector<int> selectedRows() const;

    // The commands of the buttons.
    void setSelectedStacking(memowindow::Stacking stacking);
    void deleteSelected(); // asks; not in the recycle bin
    // "보내기": the first selected open memo that is not on its way already.
    void sendSelected();
    void restoreSelected(); // asks; recycle bin only
    void emptyRecycleBin(); // asks; recycle bin only
    void createFolder();
    void renameSelectedFolder(const std::string& newName);
    void deleteSelectedFolder();
    void showSelectedFolderOnDesktop();
    void showHelp();

    // The search box: an empty text shows the selected folder's list again.
    void setSearchText(const QString& text);
    QLineEdit* searchBox() const { return m_search; }

    // Dragging rows: the data of the selected rows, and what a drop of it onto `folder` does
    // (moves; copies with `copy`). Paths that are not memo files of this data root are ignored.
    // Returns how many memos were moved or copied.
    QMimeData* dragData() const;
    int dropMemos(const QMimeData& data, const std::string& folder, bool copy);

    QTreeWidget* folderTree() const { return m_tree; }
    QTreeWidget* memoList() const { return m_list; }
    QPushButton* button(const char* label) const; // by its text, for tests

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fillTree();
    void fillList();
    void addRow(Row row);
    void updateButtons();
    // The open memo of `row` unless it is on its way already; only open memos are sent.
    static memowindow::MemoWindow* sendableWindow(const Row& row);
    void watchFolder();
    void rememberPlacement();
    bool inRecycleBin() const;
    std::string title() const;
    // The shown folder's memos that changed folder come and go on the desktop.
    void afterFolderChange();
    // Discards one row in the silent form; a copy or read that failed is told.
    void discardRow(Row& row, bool useRecycled);

    ManagerHost& m_host;
    memo::RecycleBin& m_bin;
    memo::SearchIndex m_index;
    QTreeWidget* m_tree = nullptr;
    QTreeWidget* m_list = nullptr;
    QLineEdit* m_search = nullptr;
    QFileSystemWatcher* m_watcher = nullptr;
    std::vector<Row> m_rows;
    struct CachedRow {
        std::filesystem::file_time_type time{};
        uintmax_t size = 0;
        std::string text, kind;
        bool locked = false;
        int kindByte = 0;
    };
    std::map<std::filesystem::path, CachedRow> m_fileRows;
    QTimer m_refreshTimer;
    bool m_filling = false;
    bool m_indexStale = true;
    bool m_placed = false;
};

} // namespace dm::manager
