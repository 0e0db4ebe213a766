// SPDX-License-Identifier: MIT
#include "shell/manager/managerwindow.h"

#include "memo/memofile.h"
#include "platform/cp949.h"
#include "platform/fileutil.h"
#include "platform/prompter.h"
#include "shell/manager/managerrows.h"
#include "shell/manager/managertexts.h"
#include "shell/memowindow/storemessages.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <set>

namespace fs = std::filesystem;

namespace dm::manager {
namespace {

// Both roles are the same Qt role. They never clash because folder tree items store a folder name
// under it, while memo list items store an index into m_rows.
constexpr int kFolderRole = Qt::UserRole;
constexpr int kRowRole = Qt::UserRole;
// A dragged payload is a few paths; anything larger is no drag of ours.
constexpr qsizetype kMaxDropBytes = 1 << 20;

// Every text the manager passes to Qt is UTF-8 in a std::string, and this converts it.
QString qs(const std::string& utf8) { return QString::fromStdString(utf8); }

// Folder names are compared ignoring case. The empty name stands for the data root.
bool sameFolder(const std::string& a, const std::string& b) { return equalsIgnoreCase(a, b); }

// The folder tree takes drops of memo rows onto a folder.
class FolderTree : public QTreeWidget {
public:
    FolderTree(ManagerWindow& owner) : m_owner(owner) {
        setAcceptDrops(true);
        setDropIndicatorShown(true);
    }
    // This is true while a folder name's inline editor is open. refresh() checks it and postpones
    // itself, so the name being typed is not lost.
    bool editing() const { return state() == EditingState; }

protected:
    void dragEnterEvent(QDragEnterEvent* e) override {
        if (e->mimeData()->hasFormat(kMemoItemFormat)) e->acceptProposedAction();
        else e->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* e) override {
        // A drag is accepted only over an actual folder item, so a drop on the tree's empty space
        // is refused.
        if (e->mimeData()->hasFormat(kMemoItemFormat) && itemAt(e->position().toPoint())) e->acceptProposedAction();
        else e->ignore();
    }
    void dropEvent(QDropEvent* e) override {
        QTreeWidgetItem* item = itemAt(e->position().toPoint());
        if (!item || !e->mimeData()->hasFormat(kMemoItemFormat)) return e->ignore();
        // Holding Ctrl copies the memos; otherwise they are moved. The target is the item's stored
        // folder name, which is empty for the root and so means the data root.
        const bool copy = e->modifiers() & Qt::ControlModifier;
        m_owner.dropMemos(*e->mimeData(), item->data(0, kFolderRole).toString().toStdString(), copy);
        // The drag's action is set so that it reports a copy or a move, matching what was actually
        // done.
        e->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
        e->accept();
    }

private:
    ManagerWindow& m_owner;
};

// The memo list hands its selected rows to a drag in the registered format.
class MemoListView : public QTreeWidget {
public:
    MemoListView(ManagerWindow& owner) : m_owner(owner) {
        setDragEnabled(true);
        setDragDropMode(QAbstractItemView::DragOnly);
    }

protected:
    QStringList mimeTypes() const override { return {QString::fromLatin1(kMemoItemFormat)}; }
    // The items Qt passes in are ignored. The payload is built by the owner from the current
    // selection of rows.
    QMimeData* mimeData(const QList<QTreeWidgetItem*>&) const override { return m_owner.dragData(); }

private:
    ManagerWindow& m_owner;
};

// Each memo kind gets a standard style icon. Any kind byte other than the three listed gets the
// plain file icon.
QIcon kindIcon(const QStyle* style, int kindByte) {
    switch (kindByte) {
    case memo::ReceivedMemo: return style->standardIcon(QStyle::SP_ArrowDown);
    case memo::CircularMaster: return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    case memo::ReceivedCircular: return style->standardIcon(QStyle::SP_FileDialogContentsView);
    default: return style->standardIcon(QStyle::SP_FileIcon);
    }
}

} // namespace

ManagerWindow::ManagerWindow(ManagerHost& host, memo::RecycleBin& bin)
    : QWidget(nullptr, Qt::Window), m_host(host), m_bin(bin), m_index(host.memoStore()) {
    // Closing the manager never counts toward quitting the application; memo windows and the rest
    // of the program keep running.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(qs(title()));

    m_tree = new FolderTree(*this);
    m_tree->setHeaderHidden(true);
    // Folder names can be edited only with the edit key or the rename button, not by
    // double-clicking, so double-click just selects a folder.
    m_tree->setEditTriggers(QAbstractItemView::EditKeyPressed);
    m_list = new MemoListView(*this);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setHeaderLabels({QStringLiteral("메모"), QStringLiteral("종류"), qs(text::kFolderColumn)});
    // The memo column takes the spare width, while the kind and folder columns keep their own
    // sizes.
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_search = new QLineEdit;
    m_search->setPlaceholderText(qs(text::kSearchPlaceholder));
    m_search->setClearButtonEnabled(true);

    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_search);
    rightLayout->addWidget(m_list);
    auto* splitter = new QSplitter;
    splitter->addWidget(m_tree);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 3);

    auto* tools = new QHBoxLayout;
    // Each tool button's action is connected with this window as context, so clicks stop reaching
    // it once the window is destroyed.
    auto tool = [&](const char* label, const char* tip, auto action) {
        auto* b = new QToolButton;
        b->setText(qs(label));
        b->setToolTip(qs(tip));
        connect(b, &QToolButton::clicked, this, action);
        tools->addWidget(b);
    };
    tool("♂", "항상 위", [this] { setSelectedStacking(memowindow::Stacking::Top); });
    tool("⇔", "보통", [this] { setSelectedStacking(memowindow::Stacking::Normal); });
    tool("↘", "항상 밑", [this] { setSelectedStacking(memowindow::Stacking::Bottom); });
    tool("◎", "최신 정보로 갱신", [this] { refresh(); });
    tool("?", "도움말", [this] { showHelp(); });
    tools->addStretch();
    auto addButton = [&](QHBoxLayout* row, const char* label, auto action) {
        auto* b = new QPushButton(qs(label));
        // Not being auto-default keeps Enter from pressing one of these buttons while the list or
        // search box has focus.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, action);
        row->addWidget(b);
    };
    addButton(tools, text::kDelete, [this] { deleteSelected(); });
    addButton(tools, text::kSend, [this] { sendSelected(); });
    addButton(tools, text::kRestore, [this] { restoreSelected(); });
    addButton(tools, text::kEmptyBin, [this] { emptyRecycleBin(); });

    auto* folderButtons = new QHBoxLayout;
    addButton(folderButtons, text::kNewFolder, [this] { createFolder(); });
    // The recycle bin is never editable, so renaming it calls renameSelectedFolder with its own
    // name. That function lets this one same-name case through to the store. Other folders open
    // the inline editor only if editable. The root never is, so it cannot be renamed.
    addButton(folderButtons, text::kRenameFolder, [this] {
        if (QTreeWidgetItem* item = m_tree->currentItem()) {
            if (memo::MemoStore::isRecycleBin(selectedFolder())) renameSelectedFolder(selectedFolder());
            else if (item->flags() & Qt::ItemIsEditable) m_tree->editItem(item);
        }
    });
    addButton(folderButtons, text::kDeleteFolder, [this] { deleteSelectedFolder(); });
    addButton(folderButtons, text::kShowOnDesktop, [this] { showSelectedFolderOnDesktop(); });
    folderButtons->addStretch();
    addButton(folderButtons, text::kClose, [this] { close(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    layout->addLayout(tools);
    layout->addLayout(folderButtons);

    m_watcher = new QFileSystemWatcher(this);
    // A directory change does not refresh at once. It starts the 150 ms single-shot timer, so a
    // burst of file writes leads to one refresh.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { refreshSoon(); });
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(150);
    connect(&m_refreshTimer, &QTimer::timeout, this, &ManagerWindow::refresh);

    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] {
        // The tree is rebuilt inside m_filling, and the handler returns early there, so clearing
        // and refilling it does not refill the list item by item.
        if (m_filling) return;
        m_search->clear(); // a folder chosen shows its own list
        fillList();
        watchFolder();
    });
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        // Only an edit of the current item counts. Text set by the code itself happens while
        // m_filling is set, so renameSelectedFolder's own setText does not call it again.
        if (m_filling || item != m_tree->currentItem()) return;
        renameSelectedFolder(item->text(0).toStdString());
    });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    connect(m_list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        // The row index is checked against m_rows. Only rows backed by an open window are brought
        // forward; a row of a file that is not open does nothing when activated.
        const int index = item->data(0, kRowRole).toInt();
        if (index < 0 || size_t(index) >= m_rows.size() || !m_rows[size_t(index)].window) return;
        memowindow::MemoWindow* w = m_rows[size_t(index)].window;
        w->showMemo();
        w->raise();
        w->activateWindow();
    });
    // Every change of the search text refills the list. The index is only re-read when it is
    // marked stale, so typing stays cheap.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString&) { fillList(); });

    // The first refresh has no current tree item yet, so it selects the store's shown folder.
    refresh();
}

ManagerWindow::~ManagerWindow() = default;

std::string ManagerWindow::title() const { return text::kManagerTitle; }

std::string ManagerWindow::selectedFolder() const {
    QTreeWidgetItem* item = m_tree->currentItem();
    // An empty result means either the root is selected or nothing is; both are treated as the
    // data root.
    return item ? item->data(0, kFolderRole).toString().toStdString() : std::string();
}

// Search results cover all folders, so recycle-bin actions are off while searching even if the bin
// is the selected folder.
bool ManagerWindow::inRecycleBin() const { return m_search->text().isEmpty() && memo::MemoStore::isRecycleBin(selectedFolder()); }

// If no folder matches, the root is selected. If several match ignoring case, the last one wins.
void ManagerWindow::selectFolder(const std::string& folder) {
    QTreeWidgetItem* root = m_tree->topLevelItem(0);
    if (!root) return;
    QTreeWidgetItem* found = root;
    for (int i = 0; i < root->childCount(); ++i)
        if (sameFolder(root->child(i)->data(0, kFolderRole).toString().toStdString(), folder)) found = root->child(i);
    m_tree->setCurrentItem(found);
}

void ManagerWindow::refresh() {
    // The cast holds because m_tree is always created as a FolderTree in the constructor.
    if (static_cast<FolderTree*>(m_tree)->editing()) {
        m_refreshTimer.start(); // a folder name being typed is not thrown away; later
        return;
    }
    // Any pending timed refresh is dropped, since this one does the work now. Marking the index
    // stale makes the next search re-read changed files.
    m_refreshTimer.stop();
    m_indexStale = true;
    // The current folder is kept across the rebuild. Only when there is no current item yet does
    // the store's shown folder take its place.
    const std::string keep = m_tree->currentItem() ? selectedFolder() : m_host.memoStore().shownFolder();
    fillTree();
    selectFolder(keep);
    fillList();
    watchFolder();
}

void ManagerWindow::refreshSoon() {
    if (!m_refreshTimer.isActive()) m_refreshTimer.start();
}

void ManagerWindow::fillTree() {
    // While m_filling is set, the currentItemChanged and itemChanged handlers ignore the signals
    // that clearing and re-adding items send.
    m_filling = true;
    m_tree->clear();
    auto* root = new QTreeWidgetItem(m_tree, {qs(text::kRootLabel)});
    // The root stores an empty folder name, which selectedFolder() and the store read as the data
    // root.
    root->setData(0, kFolderRole, QString());
    root->setIcon(0, style()->standardIcon(QStyle::SP_ComputerIcon));
    for (const std::string& name : m_host.memoStore().memoFolders()) {
        auto* item = new QTreeWidgetItem(root, {qs(name)});
        item->setData(0, kFolderRole, qs(name));
        const bool bin = memo::MemoStore::isRecycleBin(name);
        item->setIcon(0, style()->standardIcon(bin ? QStyle::SP_TrashIcon : QStyle::SP_DirIcon));
        // Only ordinary folders get the editable flag. The root and the recycle bin cannot be
        // edited inline.
        if (!bin) item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    root->setExpanded(true);
    m_filling = false;
}

void ManagerWindow::addRow(Row row) {
    auto* item = new QTreeWidgetItem(m_list, {qs(row.text), qs(row.kind), qs(row.folder.empty() ? text::kRootLabel : row.folder)});
    // The index is stored before the push, so it always equals the row's position in m_rows and in
    // the list. For example, the third row added stores 2.
    item->setData(0, kRowRole, int(m_rows.size()));
    m_rows.push_back(std::move(row));
}

void ManagerWindow::fillList() {
    std::set<fs::path> selected;
    // The selection is captured as file paths before the rows are cleared, because selectedRows()
    // gives indexes into the old m_rows.
    for (int i : selectedRows()) selected.insert(m_rows[size_t(i)].file);
    const bool searching = !m_search->text().trimmed().isEmpty();
    m_list->clear();
    m_rows.clear();
    // The folder column is shown only while searching, when hits come from many folders.
    m_list->setColumnHidden(2, !searching);

    std::map<fs::path, memowindow::MemoWindow*> open;
    // Open windows are keyed by normalised path. A file that is open on the desktop is then shown
    // through its window's live state rather than read from disk.
    for (memowindow::MemoWindow* w : m_host.openMemoWindows()) open[w->path().lexically_normal()] = w;
    memo::MemoStore& store = m_host.memoStore();
    const std::string own = m_host.ownAddress();
    auto rowOfWindow = [&](memowindow::MemoWindow* w, std::string folder) {
        Row row;
        row.file = w->path();
        row.folder = std::move(folder);
        row.window = w;
        row.text = rowText(w->memo().state.hidden, w->stacking(), w->summary().toStdString());
        row.kind = w->kindLabel().toStdString();
        row.locked = w->memo().state.locked;
        // A memo on its way cannot be sent again until its run has ended.
        connect(w, &memowindow::MemoWindow::sendingChanged, this, &ManagerWindow::updateButtons, Qt::UniqueConnection);
        addRow(std::move(row));
        m_list->topLevelItem(m_list->topLevelItemCount() - 1)->setIcon(0, kindIcon(style(), w->memo().header.kindByte()));
    };
    auto rowOfFile = [&](const fs::path& file, std::string folder) {
        // The window is found by normalised path. Such a row uses the live memo, and the file is
        // neither read nor cached.
        if (auto it = open.find(file.lexically_normal()); it != open.end()) return rowOfWindow(it->second, folder);
        std::error_code ec;
        const fs::file_time_type time = fs::last_write_time(file, ec);
        const uintmax_t size = fs::file_size(file, ec);
        if (ec) return;
        // Rows of files are kept until the file changes: search hits come again and again while typing.
        CachedRow& cached = m_fileRows[file];
        // A newly created cache entry has empty text, because rowText() never returns an empty
        // string. So empty text means "not read yet", and a changed time or size means "read
        // again".
        if (cached.time != time || cached.size != size || cached.text.empty()) {
            std::string bytes;
            memo::Memo m;
            if (!memo::readMemoFileBytes(file, bytes).ok() || !memo::parseMemo(bytes, {}, m).ok()) {
                // An unreadable or unparsable file loses its cache entry and gets no row, so it is
                // tried again on the next fill.
                m_fileRows.erase(file);
                return;
            }
            const std::string sender = cp949::toUtf8(m.sender.name);
            cached.time = time;
            cached.size = size;
            cached.text = rowText(m.state.hidden, memowindow::stackingOf(m.state.zOrder), memowindow::memoSummary(m).toStdString());
            // The "own" flag is set only when this desktop's address is known and equals the
            // sender's address, so an empty own address never matches.
            cached.kind = memowindow::kindLabel(m.header.kindByte(), sender, !own.empty() && m.sender.address == own);
            cached.locked = m.state.locked;
            cached.kindByte = m.header.kindByte();
        }
        Row row;
        row.file = file;
        row.folder = std::move(folder);
        row.text = cached.text;
        row.kind = cached.kind;
        row.locked = cached.locked;
        // The kind byte is copied out before the row is moved into m_rows.
        const int kindByte = cached.kindByte;
        addRow(std::move(row));
        m_list->topLevelItem(m_list->topLevelItemCount() - 1)->setIcon(0, kindIcon(style(), kindByte));
    };

    if (searching) {
        // The index is refreshed only when it is stale. refresh() and every non-search fill set it
        // stale, and the first search fill clears it, so the following keystrokes reuse the index.
        if (m_indexStale) {
            // What was typed into a memo on the desktop counts: its save would follow within a minute.
            for (memowindow::MemoWindow* w : m_host.openMemoWindows())
                if (w->isModified()) memowindow::reportStoreStatus(store.saveMemo(*w));
            m_index.refresh(); // files that did not change are not read again
        }
        m_indexStale = false;
        for (const memo::SearchIndex::Entry* hit : m_index.find(m_search->text().toStdString()))
            rowOfFile(hit->file, hit->folder);
    } else {
        m_indexStale = true; // the next search starts from the files as they are then
        const std::string folder = selectedFolder();
        // For the folder shown on the desktop, the rows are the open windows in the open list's
        // order. No files are read.
        if (sameFolder(folder, store.shownFolder())) {
            for (memowindow::MemoWindow* w : m_host.openMemoWindows()) rowOfWindow(w, folder);
        } else {
            const fs::path dir = store.folderPath(folder);
            // For any other folder, files named DRP*.DRD are listed before DRD*.DRD files; the DRD
            // prefix is what setSelectedStacking reads as an ink body.
            for (const char* pattern : {"DRP*.DRD", "DRD*.DRD"})
                for (const std::string& name : listMatchingFiles(dir, pattern)) rowOfFile(dir / name, folder);
        }
    }

    std::vector<int> reselect;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (selected.count(m_rows[i].file)) reselect.push_back(int(i));
    // If none of the earlier selection survived, the first row is selected, so a non-empty list
    // always has a selected row.
    if (reselect.empty() && !m_rows.empty()) reselect.push_back(0);
    selectRows(reselect);
    updateButtons();
}

void ManagerWindow::selectRows(const std::vector<int>& indexes) {
    m_list->clearSelection();
    for (int i : indexes)
        if (QTreeWidgetItem* item = m_list->topLevelItem(i)) {
            item->setSelected(true);
            // The first index becomes the current item without changing the selection just made.
            if (i == indexes.front()) m_list->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
        }
}

// The indexes come back in ascending list order, which is also m_rows order.
std::vector<int> ManagerWindow::selectedRows() const {
    std::vector<int> out;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->isSelected()) out.push_back(i);
    return out;
}

// The button is looked up by its shown label among all child push buttons. updateButtons uses the
// result without a null check, so each label it passes must be one created in the constructor.
QPushButton* ManagerWindow::button(const char* label) const {
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->text() == qs(label)) return b;
    return nullptr;
}

void ManagerWindow::updateButtons() {
    const bool bin = inRecycleBin();
    const bool any = !selectedRows().empty();
    const std::string folder = selectedFolder();
    button(text::kDelete)->setVisible(!bin);
    // Delete is enabled whenever the list has rows, even with no selection; deleteSelected then
    // asks and discards only the selected rows.
    button(text::kDelete)->setEnabled(!m_rows.empty());
    button(text::kRestore)->setVisible(bin);
    button(text::kRestore)->setEnabled(any);
    button(text::kEmptyBin)->setVisible(bin);
    button(text::kEmptyBin)->setEnabled(!m_rows.empty());
    bool sendable = false;
    // Send is enabled only if the host can send and at least one selected row has an open window
    // that is not already sending.
    if (m_host.canSend())
        for (int i : selectedRows()) sendable = sendable || sendableWindow(m_rows[size_t(i)]);
    button(text::kSend)->setEnabled(sendable);
    button(text::kRenameFolder)->setEnabled(!folder.empty());
    button(text::kDeleteFolder)->setEnabled(!folder.empty());
    // Showing a folder on the desktop is disabled for the folder already shown there.
    button(text::kShowOnDesktop)->setEnabled(!sameFolder(folder, m_host.memoStore().shownFolder()));
}

void ManagerWindow::watchFolder() {
    // All watched directories are removed first, so only the current set is ever watched.
    if (!m_watcher->directories().isEmpty()) m_watcher->removePaths(m_watcher->directories());
    memo::MemoStore& store = m_host.memoStore();
    QStringList dirs{QString::fromStdString(store.folderPath(selectedFolder()).string()),
                     QString::fromStdString(store.dataRoot().string())};
    // While searching, every memo folder is watched, because hits can come from any of them.
    // Duplicates are dropped before the paths are added.
    if (!m_search->text().isEmpty())
        for (const std::string& name : store.memoFolders()) dirs << QString::fromStdString(store.folderPath(name).string());
    dirs.removeDuplicates();
    m_watcher->addPaths(dirs);
}

void ManagerWindow::setSelectedStacking(memowindow::Stacking stacking) {
    memo::MemoStore& store = m_host.memoStore();
    for (int i : selectedRows()) {
        Row& row = m_rows[size_t(i)];
        // An open memo takes the new stacking through its window.
        if (row.window) {
            row.window->setStacking(stacking);
            continue;
        }
        // A memo of another folder: its file takes the new stacking.
        memo::OpenMemo memo(matchesPattern(row.file.filename().string(), "DRD*") ? memo::BodyKind::Ink : memo::BodyKind::Text);
        if (!memowindow::reportStoreStatus(store.readMemo(memo, row.file, false))) continue;
        // The file is saved only when chooseStacking gives a new z-order. Otherwise it is left
        // untouched.
        if (std::optional<int32_t> z = memowindow::chooseStacking(memo.memo().state.zOrder, stacking)) {
            memo.memo().state.zOrder = *z;
            memo.setModified(true);
            memowindow::reportStoreStatus(store.saveMemo(memo));
        }
    }
    // The list is refilled so each row's stacking sign shows the new state.
    fillList();
}

void ManagerWindow::deleteSelected() {
    // Delete does nothing in the recycle bin, where Restore and Empty take its place, or when the
    // list is empty.
    if (inRecycleBin() || m_rows.empty()) return;
    if (!askYesNo(text::kAskDeleteSelected, title())) return;
    // The UseRecycled setting is read once and passed to every discard in this run.
    const bool keep = m_host.managerSettings().useRecycled;
    const std::vector<int> selected = selectedRows();
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        Row& row = m_rows[size_t(*it)];
        discardRow(row, keep);
    }
    // A full refresh follows, because discarded memos may have left the shown folder's open list
    // and their files' folders.
    refresh();
}

void ManagerWindow::discardRow(Row& row, bool useRecycled) {
    // An open memo is discarded through the open list, whose closeMemo destroys the window. Any
    // other row is discarded by its file path.
    const memo::DiscardResult result = row.window ? m_bin.discard(m_host.openMemoList(), *row.window, useRecycled)
                                                  : m_bin.discardFile(row.file, useRecycled);
    // Only copy and read failures are reported. Any other result passes without a message.
    if (result == memo::DiscardResult::CopyFailed || result == memo::DiscardResult::ReadFailed)
        memowindow::reportStoreStatus(m_bin.problem());
}

memowindow::MemoWindow* ManagerWindow::sendableWindow(const Row& row) {
    return row.window && !row.window->isSending() ? row.window.data() : nullptr;
}

// Only the first sendable selected memo is sent. Its window is brought back from iconified state
// first.
void ManagerWindow::sendSelected() {
    if (!m_host.canSend()) return;
    for (int i : selectedRows()) {
        if (memowindow::MemoWindow* w = sendableWindow(m_rows[size_t(i)])) {
            w->setIconified(false); // "화면 복귀"
            m_host.sendMemo(*w);
            return;
        }
    }
}

void ManagerWindow::afterFolderChange() {
    memo::MemoStore& store = m_host.memoStore();
    // The open list is reloaded from the shown folder, so memos moved or restored into it appear
    // on the desktop.
    store.reloadShownFolder(m_host.openMemoList());
}

void ManagerWindow::restoreSelected() {
    if (!inRecycleBin()) return;
    if (!askYesNo(text::kAskRestore, title())) return;
    const std::vector<int> selected = selectedRows();
    // Each row is tried in turn. A failure is reported, and the remaining rows are still tried.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        Row& row = m_rows[size_t(*it)];
        const bool restored = row.window ? m_bin.restore(m_host.openMemoList(), *row.window) : m_bin.restoreFile(row.file);
        if (!restored) memowindow::reportStoreStatus(m_bin.problem());
    }
    afterFolderChange(); // restored memos appear on the desktop when the data root is shown
    refresh();
}

void ManagerWindow::emptyRecycleBin() {
    if (!inRecycleBin()) return;
    if (!askYesNo(text::kAskEmptyBin, title())) return;
    const bool keep = m_host.managerSettings().useRecycled;
    // Emptying takes every row listed in the bin, not just the selected ones, working from the
    // last row to the first.
    for (size_t i = m_rows.size(); i-- > 0;) {
        Row& row = m_rows[i];
        discardRow(row, keep);
    }
    refresh();
}

void ManagerWindow::createFolder() {
    std::optional<std::string> name = m_host.memoStore().createFolder();
    // The store picks the new folder's name. If it gives none, the failure is reported as
    // NoFolderName.
    if (!name) {
        memowindow::reportStoreStatus(memo::Failure::NoFolderName);
        return;
    }
    m_filling = true;
    fillTree();
    m_filling = false;
    // The tree was rebuilt with its handlers silenced. Selecting the new folder here runs
    // currentItemChanged normally, which fills the list and watches the folder.
    selectFolder(*name);
    // The name editor opens right away only while the manager is shown.
    if (QTreeWidgetItem* item = m_tree->currentItem(); item && isVisible()) m_tree->editItem(item);
}

void ManagerWindow::renameSelectedFolder(const std::string& newName) {
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item) return;
    const std::string oldName = item->data(0, kFolderRole).toString().toStdString();
    // Renaming is ignored for the root and for an unchanged name, except the recycle bin, whose
    // own name passes through to the store.
    if (oldName.empty() || (newName == oldName && !memo::MemoStore::isRecycleBin(oldName))) return;
    memo::MemoStore& store = m_host.memoStore();
    const bool renamed = memowindow::reportStoreStatus(store.renameFolder(m_host.openMemoList(), oldName, newName));
    // The host's saved shown folder is updated from the store after a rename, since the renamed
    // folder may have been the one shown.
    if (renamed) m_host.setShownFolder(store.shownFolder());
    m_filling = true;
    // On failure the item gets its old name back. m_filling keeps these setters from re-entering
    // the itemChanged handler.
    item->setText(0, qs(renamed ? newName : oldName));
    item->setData(0, kFolderRole, qs(renamed ? newName : oldName));
    m_filling = false;
    if (renamed) refresh();
}

// The root cannot be deleted. The store asks for confirmation through confirmFolderDeletion, and
// its status is reported whether or not it succeeded.
void ManagerWindow::deleteSelectedFolder() {
    const std::string folder = selectedFolder();
    if (folder.empty()) return;
    memo::MemoStore& store = m_host.memoStore();
    memo::MemoList& list = m_host.openMemoList();
    const bool shown = sameFolder(folder, store.shownFolder());
    // The shown folder's memos are saved first, so that what the deletion takes is their latest
    // state, and afterwards no memo is left pointing at a removed file.
    if (shown)
        for (memowindow::MemoWindow* w : m_host.openMemoWindows()) memowindow::reportStoreStatus(store.saveMemo(*w));
    const memo::Status status = store.deleteFolder(folder, memowindow::confirmFolderDeletion);
    const bool deleted = status.ok();
    memowindow::reportStoreStatus(status);
    if (shown) {
        if (deleted) {
            // When the deleted folder was shown on the desktop, the desktop switches to the data
            // root and the host records that as the shown folder. If deletion failed, the folder's
            // memos are reloaded instead.
            store.showFolder(list, "", false);
            m_host.setShownFolder(store.shownFolder());
        } else {
            store.reloadShownFolder(list);
        }
    }
    if (deleted) {
        m_filling = true;
        fillTree();
        m_filling = false;
        // After a deletion the tree is rebuilt and the root selected, since the old current item
        // no longer exists.
        selectFolder("");
    }
    refresh();
}

void ManagerWindow::showSelectedFolderOnDesktop() {
    memo::MemoStore& store = m_host.memoStore();
    const std::string folder = selectedFolder();
    if (sameFolder(folder, store.shownFolder())) return;
    // The open list switches to the selected folder. The host then records the new shown folder so
    // it is kept for the next start.
    store.showFolder(m_host.openMemoList(), folder, true);
    m_host.setShownFolder(store.shownFolder());
    refresh();
}

void ManagerWindow::showHelp() { prompter().ask({helpText(), title(), PromptIcon::Information, PromptButtons::Ok}); }

void ManagerWindow::setSearchText(const QString& text) { m_search->setText(text); }

// The payload is the selected rows' file paths, one per line, in row order. The caller takes the
// new QMimeData.
QMimeData* ManagerWindow::dragData() const {
    QByteArray payload;
    for (int i : selectedRows()) {
        if (!payload.isEmpty()) payload += '\n';
        payload += QByteArray::fromStdString(m_rows[size_t(i)].file.string());
    }
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kMemoItemFormat), payload);
    return data;
}

int ManagerWindow::dropMemos(const QMimeData& data, const std::string& folder, bool copy) {
    const QByteArray payload = data.data(QString::fromLatin1(kMemoItemFormat));
    // An empty payload, or one over kMaxDropBytes, is refused whole and counts as zero memos.
    if (payload.isEmpty() || payload.size() > kMaxDropBytes) return 0;
    memo::MemoStore& store = m_host.memoStore();
    // Only memo files directly inside this data root's memo folders are taken.
    std::vector<std::pair<fs::path, std::string>> folders{{store.dataRoot(), ""}};
    for (const std::string& name : store.memoFolders()) folders.emplace_back(store.folderPath(name), name);
    std::map<fs::path, memowindow::MemoWindow*> open;
    for (memowindow::MemoWindow* w : m_host.openMemoWindows()) open[w->path().lexically_normal()] = w;

    int done = 0;
    bool shownChanged = false;
    for (const QByteArray& line : payload.split('\n')) {
        // Each path is normalised so it can match the normalised keys of the open-window map.
        const fs::path file = fs::path(line.toStdString()).lexically_normal();
        std::error_code ec;
        // Only files named like memos that are regular files themselves are taken. symlink_status
        // does not follow links, so a symbolic link is refused.
        if (!matchesPattern(file.filename().string(), "DR?*.DRD") || !fs::is_regular_file(fs::symlink_status(file, ec)))
            continue;
        std::optional<std::string> from;
        for (const auto& [dir, name] : folders)
            if (fs::equivalent(file.parent_path(), dir, ec)) from = name;
        if (!from || sameFolder(*from, folder)) continue;
        memo::Status lastStatus;
        auto w = open.find(file);
        // A memo open on the desktop is copied or moved through its window, and a move also goes
        // through the open list. A file that is not open is handled by path.
        if (w != open.end()) {
            lastStatus = copy ? store.copyMemoToFolder(*w->second, folder)
                              : store.moveMemoToFolder(m_host.openMemoList(), *w->second, folder);
        } else {
            lastStatus = copy ? store.copyMemoFileToFolder(file, folder) : store.moveMemoFileToFolder(file, folder);
        }
        const bool ok = lastStatus.ok();
        // The return value counts only successful copies and moves. For example, two lines where
        // one fails gives 1, and the failure is reported.
        if (ok) ++done;
        else memowindow::reportStoreStatus(lastStatus);
        // The flag is set once any line reaches the store with the shown folder as target, even if
        // that line failed. The open list is then reloaded once, after the whole drop.
        shownChanged = shownChanged || sameFolder(folder, store.shownFolder());
    }
    if (shownChanged) afterFolderChange();
    refresh();
    return done;
}

void ManagerWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // In the list, Delete discards the selection outside the recycle bin. Inside the bin the key
    // is consumed and nothing happens.
    if (event->key() == Qt::Key_Delete && m_list->hasFocus()) {
        if (!inRecycleBin()) deleteSelected();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ManagerWindow::rememberPlacement() {
    // Placement is sent to the host only after the first show has placed the window and while it
    // is visible. Moves and resizes before that never overwrite the saved placement.
    if (!isVisible() || !m_placed) return;
    const QRect g = geometry();
    m_host.setManagerPlacement(g.left(), g.top(), g.width(), g.height());
}

void ManagerWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    rememberPlacement();
}

void ManagerWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    rememberPlacement();
}

void ManagerWindow::showEvent(QShowEvent* event) {
    if (!m_placed) {
        const settings::Settings& s = m_host.managerSettings();
        // The saved geometry is used only when both its width and height are positive. Otherwise
        // the window gets a 640×420 size at the default position.
        if (s.managerOriWidth > 0 && s.managerOriHeight > 0)
            setGeometry(s.managerOriLeft, s.managerOriTop, s.managerOriWidth, s.managerOriHeight);
        else
            resize(640, 420);
        // m_placed is set only after this first placement, so rememberPlacement ignores every move
        // and resize before it.
        m_placed = true;
    }
    QWidget::showEvent(event);
}

} // namespace dm::manager
