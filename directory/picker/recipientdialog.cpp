// SPDX-License-Identifier: MIT
#include "directory/picker/recipientdialog.h"

#include "directory/abookui/cp949text.h"
#include "directory/abookui/editorcontext.h"
#include "directory/abookui/groupdialog.h"
#include "directory/abookui/messages.h"
#include "directory/abookui/persondialog.h"
#include "platform/inputfile.h"
#include "platform/prompter.h"
#include "platform/qt/dialogbuttons.h"
#include "platform/qt/modalcounter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace dm::picker {

using abookui::fromCp949;
using abookui::toCp949;

namespace {

// Joined with the base name of a community's ".srv" file to make its entry in "주소록 폴더"; for a file
// "sales.srv" the entry reads this prefix followed by "sales".
constexpr const char* kCommunityPrefix = "서버 커뮤니티: ";
// Enter in the name box with a text that names nobody who can be chosen.
constexpr const char* kUnknownNameText =
    "주소록에 '%1' 이름이 없습니다.\n이름이나 IP 주소(예: 192.168.0.10)를 입력 바랍니다.";
// Shown when every row matched by the typed name is a person without an IP address; %1 gets the
// typed text untrimmed, whereas the unknown-name message gets it trimmed.
constexpr const char* kNoAddressText = "'%1'은(는) IP 주소가 없어서 받을 사람으로 지정할 수 없습니다.";
// Indexed by column number: makeList reads one entry per header (four or five) and fillSourceList
// reads entry 4 for "마지막 접속", so the array must keep at least five entries.
constexpr int kColumnWidths[] = {100, 100, 120, 200, 120};

// Which controls and titles a PickerKind shows; built by variantOf and read only in the
// constructor.
struct Variant {
    const char* title;
    const char* chosenTitle;
    bool send;            // "보내기(&S)"
    bool keep;            // "확인"
    bool reorder;         // "↑", "↓"
    bool removeDelivered; // the check box
    bool orgChart;        // "조직도 보기"
};

// Maps each kind to its controls. The chart form leaves out "조직도 보기" because it is already showing
// the chart, and the chat invitation has no sending, so "확인" becomes its default button.
Variant variantOf(PickerKind kind) {
    switch (kind) {
    case PickerKind::Recipients: return {"받을 사람 지정", "받을 사람 목록", true, true, true, true, true};
    case PickerKind::OrgChartRecipients:
        return {"받을 사람 지정-조직도", "받을 사람 목록", true, true, true, true, false};
    case PickerKind::CircularRoute: return {"회람 대상 지정", "회람 대상 ", true, true, true, false, false};
    case PickerKind::ChatInvitation: return {"초대 선택", "초대할 사람", false, true, false, false, false};
    }
    // Reached only for a value outside the four kinds: no title, and "확인" is the only way to close
    // with a result.
    return {"", "", false, true, false, false, false};
}

// Both lists start with four columns; fillSourceList adds the fifth for a source that shows last
// access. ExtendedSelection lets add, remove and the name box act on several rows at once.
QTreeWidget* makeList(QWidget* parent, bool lastAccess) {
    auto* list = new QTreeWidget(parent);
    QStringList headers{QStringLiteral("이름"), QStringLiteral("ID"), QStringLiteral("IP"), QStringLiteral("E-Mail/설명")};
    if (lastAccess) headers << QStringLiteral("마지막 접속");
    list->setHeaderLabels(headers);
    for (int i = 0; i < headers.size(); ++i) list->setColumnWidth(i, kColumnWidths[i]);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setUniformRowHeights(true);
    return list;
}

// The name column as wide as its names (chart people carry their position, as in
// "김철수 [과장]"), never narrower than `least` and never so wide that it pushes the other
// columns out of sight.
void fitNameColumn(QTreeWidget* list, int least) {
    // Example: names needing 450 pixels get 320; names needing 60 with `least` at 100 get 100.
    constexpr int kMost = 320;
    list->resizeColumnToContents(0);
    list->setColumnWidth(0, std::clamp(list->columnWidth(0), least, kMost));
}

} // namespace

// ---- Sources ---------------------------------------------------------------------------------

void RecipientSource::load() {
    // The default load is synchronous, so reported() is emitted before load() returns; loadSource
    // relies on this to read m_loadFailed right after the call.
    SourceReport report;
    if (std::optional<std::vector<abook::Record>> records = read()) {
        SourceListing listing;
        listing.rows = rowsFromRecords(*records);
        // Rows are built and sorted before the records are moved out, because rowsFromRecords
        // reads `*records`.
        sortRows(listing.rows);
        listing.records = std::move(*records);
        report.listing = std::move(listing);
    } else {
        // An empty listing rather than none, so takeReport clears the rows of the previous source
        // instead of keeping them.
        report.listing = SourceListing{};
        report.message = failureText();
        report.failed = true;
    }
    emit reported(report);
}

FolderSource::FolderSource(QString label, std::filesystem::path folder)
    : m_label(std::move(label)), m_folder(std::move(folder)) {}

std::optional<std::vector<abook::Record>> FolderSource::read() {
    // readBook giving nothing counts as a failed read and leads to failureText() in a warning box.
    std::optional<abook::ReadResult> result = abook::readBook(m_folder, abook::RecordSet::Directory);
    if (!result) return std::nullopt;
    return std::move(result->records);
}

QString FolderSource::failureText() const { return QString::fromUtf8(abookui::msg::kBookBusyOrMissing); }

CommunitySource::CommunitySource(std::filesystem::path srvFile) : m_file(std::move(srvFile)) {}

QString CommunitySource::label() const {
    return QString::fromUtf8(kCommunityPrefix) + QString::fromStdString(m_file.stem().string());
}

// A file that cannot be read fails the load. Once read, whatever records the parser returns are
// listed, even if there are none.
std::optional<std::vector<abook::Record>> CommunitySource::read() {
    std::string bytes;
    if (!readWholeFile(m_file, bytes)) return std::nullopt;
    return abook::readRecords(bytes, abook::RecordSet::Directory).records;
}

QString CommunitySource::failureText() const { return QStringLiteral("서버 주소록을 갱신 바랍니다."); }

// ---- The dialog ------------------------------------------------------------------------------

RecipientDialog::RecipientDialog(PickerKind kind, PickerContext context, const std::vector<ChosenEntry>& chosen,
                                 QWidget* parent)
    : QDialog(parent), m_kind(kind), m_context(std::move(context)), m_chosen(chosen) {
    // Registers SourceReport with Qt's meta-type system so reported() can carry it over queued
    // connections, as a source answering later may use.
    qRegisterMetaType<SourceReport>();
    const Variant v = variantOf(kind);
    setWindowTitle(QString::fromUtf8(v.title));

    m_sources = new QComboBox(this);
    m_sourceList = makeList(this, false);
    m_chosenList = makeList(this, false);
    m_nameBox = new QLineEdit(this);
    // Enter in the name box is handled in eventFilter; see nameEntered.
    m_nameBox->installEventFilter(this);
    // Auto-default is switched off so Enter in a line edit never presses whichever button has the
    // focus. Collecting the buttons in m_buttons lets button(text) find them.
    const auto makeButton = [this](const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setAutoDefault(false);
        m_buttons.push_back(b);
        return b;
    };
    m_add = makeButton("추가(&A)");
    m_remove = makeButton("삭제(&D)");
    m_up = makeButton("↑");
    m_down = makeButton("↓");
    m_properties = makeButton("등록 정보(&I)...");
    m_edit = makeButton("주소록 수정(&E)...");

    // Sources that search (the organisation chart) get a search row, a status line and a way
    // to stop a request that takes long.
    m_searchRow = new QWidget(this);
    auto* searchRow = new QHBoxLayout(m_searchRow);
    searchRow->setContentsMargins(0, 0, 0, 0);
    m_searchBox = new QLineEdit(m_searchRow);
    m_searchBox->setMaxLength(64);
    m_searchBox->installEventFilter(this);
    auto* byName = new QPushButton(QStringLiteral("이름 찾기(&F)"), m_searchRow);
    auto* byDepartment = new QPushButton(QStringLiteral("부서 찾기(&G)"), m_searchRow);
    auto* top = new QPushButton(QStringLiteral("조직도 처음(&T)"), m_searchRow);
    for (QPushButton* b : {byName, byDepartment, top}) {
        b->setAutoDefault(false);
        m_buttons.push_back(b);
    }
    searchRow->addWidget(m_searchBox, 1);
    searchRow->addWidget(byName);
    searchRow->addWidget(byDepartment);
    searchRow->addWidget(top);
    // Hidden until loadSource shows it for a source whose searches() holds; the status line below
    // follows the same rule.
    m_searchRow->hide();
    m_status = new QLabel(this);
    m_status->setTextFormat(Qt::PlainText);
    m_status->hide();
    // Shown only while the current source is busy, through busyChanged() and takeReport.
    m_stop = makeButton("중지");
    m_stop->hide();
    connect(byName, &QPushButton::clicked, this, [this] { search(RecipientSource::SearchBy::Name); });
    connect(byDepartment, &QPushButton::clicked, this, [this] { search(RecipientSource::SearchBy::Department); });
    // Loading the current source again lists it from its start, which for the chart is its first
    // level.
    connect(top, &QPushButton::clicked, this, [this] {
        if (RecipientSource* s = currentSource()) s->load();
    });
    connect(m_stop, &QPushButton::clicked, this, [this] {
        if (RecipientSource* s = currentSource()) s->abandon();
    });

    auto* left = new QVBoxLayout;
    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(new QLabel(QStringLiteral("주소록 폴더"), this));
    sourceRow->addWidget(m_sources, 1);
    left->addLayout(sourceRow);
    left->addWidget(m_sourceList, 1);
    left->addWidget(m_searchRow);
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_stop);
    left->addLayout(statusRow);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("이름 입력"), this));
    nameRow->addWidget(m_nameBox, 1);
    left->addLayout(nameRow);
    auto* leftButtons = new QHBoxLayout;
    leftButtons->addWidget(m_properties);
    leftButtons->addWidget(m_edit);
    leftButtons->addStretch(1);
    left->addLayout(leftButtons);

    auto* middle = new QVBoxLayout;
    middle->addStretch(1);
    middle->addWidget(m_add);
    middle->addWidget(m_remove);
    middle->addSpacing(12);
    middle->addWidget(m_up);
    middle->addWidget(m_down);
    middle->addStretch(1);
    // Hidden for kinds that do not reorder. updateButtons still enables them, but they cannot be
    // clicked while hidden.
    m_up->setVisible(v.reorder);
    m_down->setVisible(v.reorder);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QString::fromUtf8(v.chosenTitle), this));
    right->addWidget(m_chosenList, 1);
    // Exists only for variants with the check box; removeDelivered() and setRemoveDelivered() test
    // for null.
    if (v.removeDelivered) {
        m_removeDelivered = new QCheckBox(QStringLiteral("메모를 받은 사람은 '받을 사람 목록'에서 삭제 합니다."), this);
        right->addWidget(m_removeDelivered);
    }

    auto* bottom = new QHBoxLayout;
    if (v.orgChart) {
        QPushButton* org = makeButton("조직도 보기");
        // Disabled when the program supplies no chart factory, so PickerResult::OrgChart cannot be
        // chosen without a chart to go to.
        org->setEnabled(bool(m_context.orgChartSource));
        connect(org, &QPushButton::clicked, this, [this] { finish(PickerResult::OrgChart); });
        bottom->addWidget(org);
    }
    bottom->addStretch(1);
    if (v.send) {
        m_default = makeButton("보내기(&S)");
        connect(m_default, &QPushButton::clicked, this, [this] { finish(PickerResult::Send); });
        bottom->addWidget(m_default);
    }
    // "확인" keeps the list without sending; "취소" drops the changes.
    QDialogButtonBox* box = qt::okCancelButtons(this);
    // Drops any connection from the box's accepted() to this dialog, so "확인" goes through
    // finish(Kept). That way m_result is set before accept().
    disconnect(box, &QDialogButtonBox::accepted, this, nullptr);
    connect(box, &QDialogButtonBox::accepted, this, [this] { finish(PickerResult::Kept); });
    for (QPushButton* b : {box->button(QDialogButtonBox::Ok), box->button(QDialogButtonBox::Cancel)}) {
        b->setAutoDefault(false);
        m_buttons.push_back(b);
    }
    QPushButton* keep = box->button(QDialogButtonBox::Ok);
    keep->setVisible(v.keep);
    // Without a send button, "확인" becomes the default. It is therefore non-null before
    // updateButtons dereferences it.
    if (!m_default) m_default = keep;
    bottom->addWidget(box);
    // With auto-default off on every button, Enter not taken by eventFilter reaches this button.
    m_default->setDefault(true);

    auto* lists = new QHBoxLayout;
    lists->addLayout(left, 3);
    lists->addLayout(middle);
    lists->addLayout(right, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(bottom);
    resize(1000, 480);

    connect(m_add, &QPushButton::clicked, this, &RecipientDialog::addSelected);
    connect(m_remove, &QPushButton::clicked, this, &RecipientDialog::removeSelected);
    connect(m_up, &QPushButton::clicked, this, &RecipientDialog::moveUp);
    connect(m_down, &QPushButton::clicked, this, &RecipientDialog::moveDown);
    connect(m_properties, &QPushButton::clicked, this, &RecipientDialog::showProperties);
    connect(m_edit, &QPushButton::clicked, this, &RecipientDialog::editBook);
    connect(m_sourceList, &QTreeWidget::itemDoubleClicked, this, &RecipientDialog::activateRow);
    // A double click selects its row first, so every selected chosen entry is removed, not just
    // the clicked one.
    connect(m_chosenList, &QTreeWidget::itemDoubleClicked, this, [this] { removeSelected(); });
    connect(m_sourceList, &QTreeWidget::itemSelectionChanged, this, &RecipientDialog::updateButtons);
    connect(m_chosenList, &QTreeWidget::itemSelectionChanged, this, &RecipientDialog::updateButtons);

    // The order matters. buildSources loads the current source (and may set m_usable false); the
    // chosen list is filled next; the buttons depend on both; the column fit comes last because it
    // measures filled columns.
    buildSources();
    fillChosenList();
    updateButtons();
    fitListsToColumns();
}

// spare() is the list's inner width, minus a vertical scroll bar, minus all column widths; a
// negative value is what is missing. Example: the source list lacks 150 and the chosen list 50, so
// `more` is 200. A 1000-pixel dialog then aims at 1200, capped at nine tenths of the screen's
// available width. Whatever is still missing afterwards is taken from each list's last column,
// down to 80 pixels.
void RecipientDialog::fitListsToColumns() {
    // Both lists as wide as their columns, so that none starts cut off behind a scroll bar: the
    // dialog grows as far as the screen allows, and the last column ("E-Mail/설명", which
    // stretches) gives up what is still missing.
    const auto spare = [](const QTreeWidget* list) {
        int width = list->width() - 2 * list->frameWidth() - list->verticalScrollBar()->sizeHint().width();
        for (int i = 0; i < list->columnCount(); ++i) width -= list->columnWidth(i);
        return width;
    };
    // Activating the layout first makes the list widths real before the dialog is shown; otherwise
    // spare() would measure unlaid-out widgets.
    layout()->activate();
    const int more = std::max(0, -spare(m_sourceList)) + std::max(0, -spare(m_chosenList));
    if (more == 0) return;
    int most = width() + more;
    if (const QScreen* screen = this->screen()) most = std::min(most, screen->availableGeometry().width() * 9 / 10);
    // Never shrinks the dialog, even when nine tenths of the screen is narrower than its current
    // width.
    resize(std::max(width(), most), height());
    layout()->activate();
    constexpr int kLeastLastColumn = 80;
    for (QTreeWidget* list : {m_sourceList, m_chosenList}) {
        const int last = list->columnCount() - 1;
        if (const int missing = -spare(list); missing > 0)
            list->setColumnWidth(last, std::max(kLeastLastColumn, list->columnWidth(last) - missing));
    }
}

// Disconnecting first means neither abandon() nor a late reply can call takeReport or busyChanged
// handlers on a dialog being destroyed. The sources themselves go with m_sourceObjects.
RecipientDialog::~RecipientDialog() {
    // A request under way ends with the dialog (its answer would find nobody).
    for (const auto& s : m_sourceObjects) {
        s->disconnect(this);
        s->abandon();
    }
}

RecipientSource* RecipientDialog::currentSource() const {
    // m_current indexes m_sourceObjects; -1 means no source is shown.
    return m_current >= 0 ? m_sourceObjects[size_t(m_current)].get() : nullptr;
}

QString RecipientDialog::statusText() const { return m_status->text(); }

// The chart kind gets only the chart source, which may be absent if there is no factory or it
// returns null. Other kinds get book1 and book2 at indexes 0 and 1, then one community per ".srv"
// file from index 2.
void RecipientDialog::buildSources() {
    if (m_kind == PickerKind::OrgChartRecipients) {
        if (m_context.orgChartSource)
            if (std::unique_ptr<RecipientSource> chart = m_context.orgChartSource())
                m_sourceObjects.push_back(std::move(chart));
        m_current = m_sourceObjects.empty() ? -1 : 0;
    } else {
        abook::BookFolders& f = m_context.folders;
        // Without the server there is no community to come back to.
        if (!m_context.serverUse && f.useAddress1 == 2) {
            f.useAddress1 = 0;
            if (m_context.useAddressChanged) m_context.useAddressChanged(0);
        }
        // An empty folder setting means the data folder, for both the label and the folder read.
        const auto folderOf = [&](const std::filesystem::path& p) { return p.empty() ? f.dataFolder : p; };
        const auto label = [](const std::filesystem::path& p) { return QString::fromStdString(p.string()); };
        m_sourceObjects.push_back(std::make_unique<FolderSource>(label(folderOf(f.book1)), folderOf(f.book1)));
        m_sourceObjects.push_back(std::make_unique<FolderSource>(label(folderOf(f.book2)), folderOf(f.book2)));
        if (m_context.serverUse && m_context.communityFiles)
            for (const std::filesystem::path& srv : m_context.communityFiles())
                m_sourceObjects.push_back(std::make_unique<CommunitySource>(srv));
        // An out-of-range setting shows no source. Example: ServerUse on, no community files,
        // UseAddress1 2 gives two sources, so m_current is -1 and nothing is loaded.
        m_current = f.useAddress1 >= 0 && size_t(f.useAddress1) < m_sourceObjects.size() ? f.useAddress1 : -1;
    }
    for (const auto& s : m_sourceObjects) {
        m_sources->addItem(s->label());
        RecipientSource* source = s.get();
        // Each connection captures its source, so takeReport can drop reports from a source that
        // is no longer current.
        connect(source, &RecipientSource::reported, this,
                [this, source](const SourceReport& report) { takeReport(source, report); });
        connect(source, &RecipientSource::busyChanged, this, [this, source](bool busy) {
            if (source == currentSource()) m_stop->setVisible(busy);
        });
    }
    m_sources->setCurrentIndex(m_current);
    m_sources->setEnabled(m_kind != PickerKind::OrgChartRecipients);
    // With no source there is nothing to fail, so the dialog counts as usable.
    m_usable = m_current < 0 || loadSource();
    connect(m_sources, &QComboBox::activated, this, &RecipientDialog::chooseSource);
}

// Clears the rows and shows the empty list before load(), so a source answering later shows
// nothing from the previous source meanwhile. The result only reflects reports made during load();
// a later failure does not change it.
bool RecipientDialog::loadSource() {
    m_records.clear();
    m_rows.clear();
    m_status->clear();
    m_loadFailed = false;
    RecipientSource* source = currentSource();
    m_searchRow->setVisible(source && source->searches());
    m_status->setVisible(source && source->searches());
    m_stop->hide();
    fillSourceList();
    // A source read on the spot has reported (and told its failure) when load() returns.
    if (source) source->load();
    return !m_loadFailed;
}

void RecipientDialog::takeReport(RecipientSource* source, const SourceReport& report) {
    if (source != currentSource()) return; // a source no longer shown
    // Set here during a synchronous load(), where loadSource reads it back.
    if (report.failed) m_loadFailed = true;
    // A null status leaves the line as it is, while an empty but non-null one clears it.
    if (!report.status.isNull()) {
        m_status->setText(report.status);
        m_status->show();
    }
    // The report may end a request, so the stop button follows busy() at each report.
    m_stop->setVisible(source->busy());
    if (report.listing) {
        m_rows = report.listing->rows;
        m_records = report.listing->records;
        fillSourceList();
    }
    if (!report.message.isEmpty()) {
        qt::ModalScope modal;
        showMessage(report.message.toStdString(), PromptIcon::Warning);
    }
}

// Items and m_rows share indexes, as fillSourceList adds one item per row in order. A parent or
// subgroup row is opened by the source; any other row adds the whole selection, which includes the
// clicked row.
void RecipientDialog::activateRow(QTreeWidgetItem* item) {
    const int index = m_sourceList->indexOfTopLevelItem(item);
    if (index < 0 || size_t(index) >= m_rows.size()) return;
    if (opensListing(m_rows[size_t(index)])) {
        if (RecipientSource* s = currentSource()) s->open(m_rows[size_t(index)]);
        return;
    }
    addSelected();
}

void RecipientDialog::search(RecipientSource::SearchBy by) {
    RecipientSource* source = currentSource();
    if (!source || !source->searches()) return;
    const QString text = m_searchBox->text().trimmed();
    if (text.isEmpty()) {
        // Nothing is sent for an empty or blank search; the field only gets the focus.
        m_searchBox->setFocus(); // an empty field only takes the focus
        return;
    }
    source->search(by, text);
}

// Header 1 reads "부서" or "ID" depending on the source. A parent row shows as "[name]" and a
// subgroup as "<name>", for example "<영업부>". A group shows "[그룹]" in column 1 and its e-mail text
// in column 3.
void RecipientDialog::fillSourceList() {
    const RecipientSource* source = currentSource();
    const bool lastAccess = source && source->showsLastAccess();
    const bool department = source && source->showsDepartment();
    m_sourceList->setColumnCount(lastAccess ? 5 : 4);
    m_sourceList->headerItem()->setText(1, department ? QStringLiteral("부서") : QStringLiteral("ID"));
    if (lastAccess) {
        m_sourceList->headerItem()->setText(4, QStringLiteral("마지막 접속"));
        m_sourceList->setColumnWidth(4, kColumnWidths[4]);
    }
    m_sourceList->clear();
    const QStyle* style = QApplication::style();
    for (const SourceRow& row : m_rows) {
        auto* item = new QTreeWidgetItem(m_sourceList);
        // `shown` wins when not empty; a listing row overwrites it with its bracketed name just
        // below.
        item->setText(0, fromCp949(row.shown.empty() ? row.name : row.shown));
        if (opensListing(row)) {
            const bool parent = row.kind == SourceRow::Kind::ParentGroup;
            item->setText(0, (parent ? QStringLiteral("[") : QStringLiteral("<")) + fromCp949(row.name) +
                                 (parent ? QStringLiteral("]") : QStringLiteral(">")));
            item->setIcon(0, style->standardIcon(parent ? QStyle::SP_FileDialogToParent : QStyle::SP_DirIcon));
            continue;
        }
        if (row.kind == SourceRow::Kind::Group) {
            item->setText(1, QStringLiteral("[그룹]"));
            item->setText(3, fromCp949(row.email));
            item->setIcon(0, style->standardIcon(QStyle::SP_DirIcon));
            continue;
        }
        item->setText(1, fromCp949(department ? row.department : row.id));
        item->setText(2, fromCp949(row.address));
        item->setText(3, fromCp949(row.email));
        if (lastAccess) item->setText(4, fromCp949(row.lastAccess));
        // A person without an address cannot be chosen; it looks different.
        item->setIcon(0, style->standardIcon(row.address.empty() ? QStyle::SP_MessageBoxWarning : QStyle::SP_FileIcon));
    }
    // Chart rows carry the position and group names in the name column.
    fitNameColumn(m_sourceList, department ? 160 : kColumnWidths[0]);
    updateButtons();
}

// Rebuilds from m_chosen. `current` selects and scrolls to that entry only when it is in range;
// otherwise nothing is selected.
void RecipientDialog::fillChosenList(std::optional<size_t> current) {
    m_chosenList->clear();
    for (const ChosenEntry& e : m_chosen.entries()) {
        auto* item = new QTreeWidgetItem(m_chosenList);
        item->setText(0, fromCp949(e.name));
        item->setText(1, fromCp949(e.id));
        item->setText(2, fromCp949(e.address));
        item->setText(3, fromCp949(e.email));
    }
    fitNameColumn(m_chosenList, kColumnWidths[0]);
    if (current && *current < size_t(m_chosenList->topLevelItemCount())) {
        QTreeWidgetItem* item = m_chosenList->topLevelItem(int(*current));
        m_chosenList->setCurrentItem(item);
        item->setSelected(true);
        m_chosenList->scrollToItem(item);
    }
    updateButtons();
}

// Returns item indexes in ascending order; they index m_rows because of the one-item-per-row rule.
std::vector<size_t> RecipientDialog::selectedSourceRows() const {
    std::vector<size_t> out;
    for (int i = 0; i < m_sourceList->topLevelItemCount(); ++i)
        if (m_sourceList->topLevelItem(i)->isSelected()) out.push_back(size_t(i));
    return out;
}

std::vector<size_t> RecipientDialog::selectedChosen() const {
    std::vector<size_t> out;
    for (int i = 0; i < m_chosenList->topLevelItemCount(); ++i)
        if (m_chosenList->topLevelItem(i)->isSelected()) out.push_back(size_t(i));
    return out;
}

void RecipientDialog::updateButtons() {
    const std::vector<size_t> source = selectedSourceRows();
    m_add->setEnabled(!source.empty());
    // Properties show one row only; several selected rows disable the button.
    m_properties->setEnabled(source.size() == 1);
    // "주소록 수정" needs both a folder source and an editor from the program; communities and the
    // chart have no folder.
    m_edit->setEnabled(m_current >= 0 && m_sourceObjects[size_t(m_current)]->folder() && bool(m_context.editBook));
    const bool chosenSelected = !selectedChosen().empty();
    m_remove->setEnabled(chosenSelected);
    m_up->setEnabled(chosenSelected);
    m_down->setEnabled(chosenSelected);
    // Sending (or "확인" where it is the default) is disabled while the chosen list is empty.
    m_default->setEnabled(!m_chosen.empty());
}

// ChosenList::addRows decides what each row adds. Clearing the source selection afterwards keeps a
// second click from adding the same rows again.
void RecipientDialog::addSelected() {
    const std::vector<size_t> selected = selectedSourceRows();
    m_chosen.addRows(m_rows, selected);
    for (size_t i : selected) m_sourceList->topLevelItem(int(i))->setSelected(false);
    fillChosenList();
}

void RecipientDialog::removeSelected() {
    m_chosen.remove(selectedChosen());
    fillChosenList();
}

// Only the first selected entry moves. The list is redrawn with the index moveUp reports, or with
// the old index when it reports none.
void RecipientDialog::moveUp() {
    const std::vector<size_t> selected = selectedChosen();
    if (selected.empty()) return;
    fillChosenList(m_chosen.moveUp(selected.front()).value_or(selected.front()));
}

void RecipientDialog::moveDown() {
    const std::vector<size_t> selected = selectedChosen();
    if (selected.empty()) return;
    fillChosenList(m_chosen.moveDown(selected.front()).value_or(selected.front()));
}

// Rows with the typed name are selected and added like a manual selection. The warning comes only
// when none of them is a group or a person with an address; the text then stays selected in the
// box.
void RecipientDialog::nameEntered() {
    const QString typed = m_nameBox->text();
    const std::string typed949 = toCp949(typed);
    // What cannot be added stays in the box, selected, with the reason in a message.
    const auto refuse = [this](const char* text, const QString& typedText) {
        {
            qt::ModalScope modal;
            showMessage(QString::fromUtf8(text).arg(typedText).toStdString(), PromptIcon::Warning);
        }
        m_nameBox->setFocus();
        m_nameBox->selectAll();
    };
    const std::vector<size_t> matches = rowsNamed(m_rows, typed949);
    if (!matches.empty()) {
        m_sourceList->clearSelection();
        for (size_t i : matches) {
            QTreeWidgetItem* item = m_sourceList->topLevelItem(int(i));
            item->setSelected(true);
            m_sourceList->scrollToItem(item);
        }
        addSelected();
        const bool reachable = std::any_of(matches.begin(), matches.end(), [this](size_t i) {
            return m_rows[i].kind == SourceRow::Kind::Group || !m_rows[i].address.empty();
        });
        if (!reachable) return refuse(kNoAddressText, typed);
        m_nameBox->clear();
        return;
    }
    // No row of that name: an address typed in full is a recipient of its own.
    const std::optional<ChosenEntry> entry = typedAddress(typed949);
    if (!entry) return refuse(kUnknownNameText, typed.trimmed());
    m_chosen.add(*entry); // one already chosen is only shown
    const std::vector<ChosenEntry>& chosen = m_chosen.entries();
    const auto at = std::find_if(chosen.begin(), chosen.end(),
                                 [&](const ChosenEntry& e) { return e.address == entry->address; });
    fillChosenList(size_t(at - chosen.begin()));
    m_nameBox->clear();
}

// Consumed Enter keys return true so QDialog never turns them into a default-button press.
bool RecipientDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_nameBox && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter with a name adds the rows of that name; an empty box lets Enter reach the
        // default button.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !m_nameBox->text().isEmpty()) {
            nameEntered();
            return true;
        }
    }
    // Enter in the search field searches by name and never reaches the default button.
    if (watched == m_searchBox && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            search(RecipientSource::SearchBy::Name);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The program's runner takes precedence, for example so tests can answer the dialog; otherwise
// exec() runs inside a ModalScope that counts it as an open dialog.
int RecipientDialog::runDialog(QDialog& dialog) {
    if (m_context.execDialog) return m_context.execDialog(dialog);
    qt::ModalScope modal;
    return dialog.exec();
}

// A read-only view built from the current source's records in a fresh BookModel, so nothing in it
// is saved. A group is looked up by its name in that model.
void RecipientDialog::showProperties() {
    const std::vector<size_t> selected = selectedSourceRows();
    if (selected.size() != 1) return;
    const SourceRow& row = m_rows[selected.front()];
    abook::BookModel book;
    book.mergeRecords(m_records);
    if (row.kind == SourceRow::Kind::Group) {
        abookui::GroupDialog dialog(book, book.findGroup(row.name), this);
        dialog.showReadOnly();
        runDialog(dialog);
        return;
    }
    abookui::PersonDialog dialog(book, std::nullopt, abookui::PersonDialog::Variant::Person,
                                 abookui::EditorContext::defaultAddressUsable, this);
    dialog.setPerson({row.name, row.id, row.email, row.address, row.groups});
    dialog.showReadOnly();
    runDialog(dialog);
}

void RecipientDialog::editBook() {
    if (m_current < 0 || !m_context.editBook) return;
    const std::optional<std::filesystem::path> folder = m_sourceObjects[size_t(m_current)]->folder();
    if (!folder) return;
    m_context.editBook(*folder);
    // The edited book is read again; if it can no longer be read, the whole dialog is rejected
    // with the result Cancelled.
    if (!loadSource()) reject();
}

// The chart kind has a single source and the box is disabled, so the call is ignored there. A
// request still running on the previous source is abandoned.
void RecipientDialog::chooseSource(int index) {
    if (index < 0 || size_t(index) >= m_sourceObjects.size() || m_kind == PickerKind::OrgChartRecipients) return;
    if (RecipientSource* previous = currentSource(); previous && index != m_current) previous->abandon();
    m_current = index;
    // Folders map to UseAddress1 0 and 1, and every community maps to 2. For example, index 4, the
    // third community, stores 2.
    const int use = index < 2 ? index : 2;
    m_context.folders.useAddress1 = use;
    if (m_context.useAddressChanged) m_context.useAddressChanged(use);
    // A folder that cannot be read closes the dialog, as at opening; a community only says so.
    if (!loadSource() && m_sourceObjects[size_t(index)]->folder()) reject();
}

// Send with an empty list is ignored. m_result must be set before accept(), since accept() ends
// the dialog.
void RecipientDialog::finish(PickerResult result) {
    if (result == PickerResult::Send && m_chosen.empty()) return;
    m_result = result;
    accept();
}

bool RecipientDialog::removeDelivered() const { return m_removeDelivered && m_removeDelivered->isChecked(); }

void RecipientDialog::setRemoveDelivered(bool on) {
    if (m_removeDelivered) m_removeDelivered->setChecked(on);
}

// Compares the exact text, mnemonic included, so "추가(&A)" finds the add button and "추가" does not.
QPushButton* RecipientDialog::button(const QString& text) const {
    for (QPushButton* b : m_buttons)
        if (b->text() == text) return b;
    return nullptr;
}

std::unique_ptr<RecipientDialog> runPicker(PickerKind kind, PickerContext context,
                                           const std::vector<ChosenEntry>& chosen, bool removeDelivered,
                                           QWidget* parent) {
    // Copied before `context` is moved into the dialog.
    auto run = context.execDialog;
    auto dialog = std::make_unique<RecipientDialog>(kind, std::move(context), chosen, parent);
    // An unusable dialog is returned without being shown; its result stays Cancelled.
    if (!dialog->usable()) return dialog;
    dialog->setRemoveDelivered(removeDelivered);
    if (run) {
        run(*dialog);
    } else {
        qt::ModalScope modal;
        dialog->exec();
    }
    return dialog;
}

} // namespace dm::picker
