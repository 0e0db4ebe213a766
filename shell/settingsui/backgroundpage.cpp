// SPDX-License-Identifier: MIT
// The page "배경 그림": the pictures of the AdvImg folder and the background list (usermark.inf)
// that it writes itself.
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "filters/backimage/radozade.h"
#include "platform/fileutil.h"
#include "platform/prompter.h"
#include "shell/settingsui/controls.h"
#include "shell/settingsui/settingspages.h"

namespace dm::settingsui {
namespace {

// Every list item carries its own mode, transparency and URL in these roles, so each picture keeps
// its choices across row changes until saveOutside writes them.
constexpr int kModeRole = Qt::UserRole;
constexpr int kTransparentRole = Qt::UserRole + 1;
constexpr int kUrlRole = Qt::UserRole + 2;
constexpr const char* kTransparencyNote =
    "배경 그림을 투명하게 하는 것은 그림의 좌측 상단의 점( pixel(0,0) )의 색을\n투명한 색으로 지정하여 그림을 보여주는 것을 의미합니다.";
constexpr const char* kNoImageLibrary = "이미지 처리 DLL들을 읽을 수 없습니다.";
constexpr const char* kUnusablePicture = "배경 그림으로 사용할 수 없는 그림 파일입니다.";
constexpr const char* kNotCopied = "배경 그림을 복사 할 수 없습니다.";

// A picture named in the list file takes that entry's mode, transparency and URL and starts
// checked; any other starts unchecked with mode 0, not transparent, and no URL.
QListWidgetItem* addPicture(QListWidget* list, const QString& file, const settings::BackgroundEntry* entry) {
    auto* item = new QListWidgetItem(file, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(entry ? Qt::Checked : Qt::Unchecked);
    item->setData(kModeRole, entry ? int(entry->mode) : 0);
    item->setData(kTransparentRole, entry && entry->transparent);
    item->setData(kUrlRole, entry ? QString::fromStdString(entry->url) : QString());
    return item;
}

} // namespace

BackgroundPage::BackgroundPage(SettingsDialog& dialog)
    : SettingsPage(dialog, QString::fromUtf8("배경 그림")), m_imageLibraryName(kRadozadeLibrary) {
    // The list file is read once here; the switch starts on when it has any entry.
    const auto entries = settings::readBackgroundList(folder() / "usermark.inf");
    m_use = makeCheck("배경 그림을 사용합니다.", "UseBackground", !entries.empty(), this);
    m_list = new QListWidget(this);
    m_list->setObjectName("Pictures");
    // Only .bmp files in the folder become items, so an entry whose file is gone gets no item and
    // is left out of the next save.
    for (const std::string& name : listMatchingFiles(folder(), "*.bmp")) {
        const settings::BackgroundEntry* used = nullptr;
        for (const auto& e : entries)
            if (equalsIgnoreCase(e.file, name)) used = &e;
        addPicture(m_list, QString::fromStdString(name), used);
    }
    m_mode = new QComboBox(this);
    m_mode->setObjectName("Position");
    m_mode->addItems({QString::fromUtf8("보통"), QString::fromUtf8("바둑판식"), QString::fromUtf8("전체")});
    m_transparent = makeCheck("그림 바탕을 투명하게", "Transparent", false, this);

    auto* import = new QPushButton(QString::fromUtf8("가져 오기..."), this);
    auto* remove = new QPushButton(QString::fromUtf8("삭제"), this);
    auto* resize = new QPushButton(QString::fromUtf8("크기 조정..."), this);
    auto* bright = new QPushButton(QString::fromUtf8("밝기 조정..."), this);
    auto* help = new QPushButton(QString::fromUtf8("?"), this);
    connect(import, &QPushButton::clicked, this, [this] {
        QString path = QFileDialog::getOpenFileName(this, QString::fromUtf8("배경 그림 가져오기"), {},
                                                    QString::fromUtf8("그림 파일(*.bmp *.jpg)"));
        if (!path.isEmpty()) importPicture(path);
    });
    connect(remove, &QPushButton::clicked, this, &BackgroundPage::deleteSelected);
    connect(resize, &QPushButton::clicked, this, &BackgroundPage::resizeSelected);
    connect(bright, &QPushButton::clicked, this, &BackgroundPage::brightenSelected);
    connect(help, &QPushButton::clicked, this, [] { showMessage(kTransparencyNote); });
    connect(m_list, &QListWidget::currentRowChanged, this, &BackgroundPage::selectionChanged);
    // activated fires only on a user's choice, not on setCurrentIndex, so selectionChanged can
    // load an item's mode without writing it back.
    connect(m_mode, &QComboBox::activated, this, &BackgroundPage::storeSelection);
    connect(m_transparent, &QCheckBox::toggled, this, &BackgroundPage::storeSelection);
    connect(m_use, &QCheckBox::toggled, this, &BackgroundPage::selectionChanged);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_use, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QString::fromUtf8("배경 그림을 설정합니다. (최대 5개 까지 지원)"), this), 1, 0, 1, 3);
    grid->addWidget(m_list, 2, 0, 5, 2);
    grid->addWidget(import, 2, 2);
    grid->addWidget(remove, 3, 2);
    grid->addWidget(resize, 4, 2);
    grid->addWidget(bright, 5, 2);
    grid->addWidget(help, 6, 2);
    grid->addWidget(new QLabel(QString::fromUtf8("체크를 한 그림들이 배경으로 사용됩니다."), this), 7, 0, 1, 3);
    grid->addWidget(m_mode, 8, 0);
    grid->addWidget(m_transparent, 8, 1);
    // Run once so the enabling matches the switch; no item is current yet, so the position and
    // transparency controls start disabled.
    selectionChanged();
}

std::filesystem::path BackgroundPage::folder() const { return context().appHome / settings::kAdvImgFolder; }

void BackgroundPage::selectionChanged() {
    // With background pictures off, everything below the switch is greyed.
    const bool use = m_use->isChecked();
    // Only direct children are touched, and the switch itself is skipped so that it can be turned
    // back on.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != m_use) w->setEnabled(use);
    QListWidgetItem* item = m_list->currentItem();
    m_mode->setEnabled(use && item);
    m_transparent->setEnabled(use && item);
    if (!item) return;
    // The blockers keep the transparency box's toggled signal from running storeSelection while
    // the item's own values are loaded.
    const QSignalBlocker blockMode(m_mode), blockTransparent(m_transparent);
    m_mode->setCurrentIndex(item->data(kModeRole).toInt());
    m_transparent->setChecked(item->data(kTransparentRole).toBool());
}

void BackgroundPage::storeSelection() {
    // With no current item the edit has nowhere to go and is dropped.
    if (QListWidgetItem* item = m_list->currentItem()) {
        item->setData(kModeRole, m_mode->currentIndex());
        item->setData(kTransparentRole, m_transparent->isChecked());
    }
}

// Closing here makes the next imageTool call open the new library by name.
void BackgroundPage::setImageLibrary(std::string nameOrPath) {
    m_imageLibrary.close();
    m_imageLibraryName = std::move(nameOrPath);
}

template <typename F>
F BackgroundPage::imageTool(const char* name) {
    // The library opens on first use; if it cannot be opened, the lookup finds nothing and the
    // missing-library message appears.
    if (!m_imageLibrary.isOpen()) m_imageLibrary.open(m_imageLibraryName);
    F function = m_imageLibrary.function<F>(name);
    if (!function) showMessage(kNoImageLibrary, PromptIcon::Warning);
    return function;
}

bool BackgroundPage::importPicture(const QString& path) {
    // The lookups are chained so that the first missing function stops the rest and only one
    // message appears.
    const auto load = imageTool<VlLoadRapFn>("VlLoadRap");
    const auto save = load ? imageTool<VlSaveRapFn>("VlSaveRap") : nullptr;
    const auto release = save ? imageTool<VlFreeRapFn>("VlFreeRap") : nullptr;
    if (!release) return false;
    HVLRAP picture = load(path.toUtf8().constData());
    if (!picture) {
        showMessage(kUnusablePicture, PromptIcon::Warning);
        return false;
    }
    // The folder is made before saving in case it does not exist yet.
    createPrivateDirectories(folder());
    // Whatever the source format, the copy takes the base name with .bmp: photo.png becomes
    // photo.bmp, and completeBaseName keeps inner dots, so a.b.jpg gives a.b.bmp.
    const QString name = QFileInfo(path).completeBaseName() + ".bmp";
    const bool saved = save((folder() / name.toStdString()).c_str(), picture);
    // The loaded picture is freed whether or not the save worked.
    release(picture);
    if (!saved) {
        showMessage(kNotCopied, PromptIcon::Warning);
        return false;
    }
    // Importing a name that is already listed reuses and resets that item, so no duplicate
    // appears; MatchFixedString compares regardless of case.
    QList<QListWidgetItem*> existing = m_list->findItems(name, Qt::MatchFixedString);
    QListWidgetItem* item = existing.isEmpty() ? addPicture(m_list, name, nullptr) : existing.first();
    item->setCheckState(Qt::Unchecked);
    item->setData(kModeRole, 0);
    item->setData(kTransparentRole, false);
    // Making it current runs selectionChanged, which loads the reset values into the controls.
    m_list->setCurrentItem(item);
    return true;
}

void BackgroundPage::resizeSelected() {
    QListWidgetItem* item = m_list->currentItem();
    if (!item) return;
    if (const auto resize = imageTool<VlResizeImageFn>("VlResizeImage"))
        resize(window(), (folder() / item->text().toStdString()).c_str());
}

void BackgroundPage::brightenSelected() {
    QListWidgetItem* item = m_list->currentItem();
    // The library is looked up only when a picture is selected.
    const auto filter = item ? imageTool<VlFilterBRCOFn>("VlFilterBRCO") : nullptr;
    if (!filter) return;
    const std::filesystem::path filters = context().appHome / settings::kFilterFolder;
    // The filter also gets the filter folder under appHome; any result other than the four named
    // ones is reported as the missing-library message.
    switch (filter(window(), (folder() / item->text().toStdString()).c_str(), filters.c_str())) {
    case VL_FILTER_UNCHANGED:
    case VL_FILTER_CHANGED: break;
    case VL_FILTER_BAD_PICTURE: showMessage(kUnusablePicture, PromptIcon::Warning); break;
    case VL_FILTER_NOT_SAVED: showMessage(kNotCopied, PromptIcon::Warning); break;
    default: showMessage(kNoImageLibrary, PromptIcon::Warning); break; // no brightness filter to run
    }
}

void BackgroundPage::deleteSelected() {
    QListWidgetItem* item = m_list->currentItem();
    // Nothing is deleted when no picture is selected or the answer is No.
    if (!item || !askYesNo("선택한 배경 그림을 삭제하시겠습니까?")) return;
    std::error_code ec;
    // The item stays unless the file was removed; remove also returns false when the file is
    // already gone, which shows the same warning.
    if (!std::filesystem::remove(folder() / item->text().toStdString(), ec)) {
        showMessage("선택한 배경 그림 파일을 삭제하는데 실패 했습니다.", PromptIcon::Warning);
        return;
    }
    // Deleting a QListWidgetItem also takes it out of its list.
    delete item;
}

void BackgroundPage::saveOutside() {
    std::vector<settings::BackgroundEntry> entries;
    // With the switch off the loop never runs and an empty list is written, so the switch starts
    // off the next time the page is built.
    for (int i = 0; m_use->isChecked() && i < m_list->count(); ++i) {
        const QListWidgetItem* item = m_list->item(i);
        if (item->checkState() != Qt::Checked) continue;
        settings::BackgroundEntry e;
        e.file = item->text().toStdString();
        e.mode = settings::BackgroundEntry::Mode(item->data(kModeRole).toInt());
        e.transparent = item->data(kTransparentRole).toBool();
        e.url = item->data(kUrlRole).toString().toStdString();
        entries.push_back(std::move(e));
    }
    std::error_code ec;
    // The folder is made so the list file has somewhere to go even when no picture was ever
    // imported.
    std::filesystem::create_directories(folder(), ec);
    settings::writeBackgroundList(folder() / "usermark.inf", entries);
}

} // namespace dm::settingsui
