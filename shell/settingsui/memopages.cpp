// SPDX-License-Identifier: MIT
// The pages "환경", "메모 기본값", "보안", "휴지통" and "메모 기본값 확장".
#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <ctime>

#include "platform/cp949.h"
#include "platform/prompter.h"
#include "platform/qt/colourswatch.h"
#include "shell/settings/autostart.h"
#include "shell/settings/datetimeformat.h"
#include "shell/settings/memocolours.h"
#include "shell/settingsui/controls.h"
#include "shell/settingsui/settingspages.h"
#include "support/cfxencrypt.h"
#include "support/cfxfont.h"

namespace dm::settingsui {
namespace {

// The packed colour keeps red in the low byte, then green, then blue. For example, 0x0080FF gives
// red 255, green 128 and blue 0. Bits above the third byte are ignored here, and toColorRef leaves
// them zero.
QColor fromColorRef(uint32_t c) { return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)); }
uint32_t toColorRef(const QColor& c) { return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16; }

constexpr int kCustomSwatch = 100; // the button id of "사용자 정의"
constexpr int kSwatchColumns = 7;

// localtime_r fills a struct owned by the caller, so the sample time is not shared with other
// users of localtime.
std::tm now() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

} // namespace

// m_autostartWas records the desktop's autostart state when the page opens, so saveOutside acts
// only when the box was toggled.
EnvironmentPage::EnvironmentPage(SettingsDialog& dialog) : SettingsPage(dialog, QString::fromUtf8("환경")) {
    m_autostartWas = settings::autostartEnabled();
    m_sound = makeCheck("소리 사용", "Sound", s().sound, this);
    m_animation = makeCheck("애니메이션 사용", "Animation", s().animation, this);
    m_autostart = makeCheck("시작 프로그램에 추가 ", "Autostart", m_autostartWas, this);
    m_showTitle = makeCheck("항상 타이틀 보이기", "ShowTitle", s().showTitle, this);
    m_closeAfterSend = makeCheck("메모 보낸 후 버림", "CloseAfterSend", s().closeAfterSend, this);
    m_checkRecMemo = makeCheck("받은 메모에 '>' 추가", "CheckRecMemo", s().checkRecMemo, this);
    m_showRecvTop = makeCheck("받은 메모를 맨위로", "ShowRecvTop", s().showRecvTop, this);
    m_hideBorder = makeCheck("비활성 메모 테두리 숨김", "HideBorder", s().hideBorder, this);
    m_notifyUnsend = makeCheck("미수신인 매번 확인함", "NotifyUnsend", s().notifyUnsend, this);
    m_autoManager = makeCheck("Tray로 선택창 자동 띄움", "AutoManager", s().autoManager, this);

    // Each format entry is rendered with the current time so the lists show examples. The stored
    // setting is the position in the list, not the text.
    const std::tm sample = now();
    m_dateFormat = new QComboBox(this);
    m_dateFormat->setObjectName("DateFormat");
    for (int i = 0; i < settings::kDateFormatCount; ++i)
        m_dateFormat->addItem(QString::fromStdString(settings::dateFormatEntry(i, sample)));
    m_dateFormat->setCurrentIndex(s().dateFormat);
    m_timeFormat = new QComboBox(this);
    m_timeFormat->setObjectName("TimeFormat");
    for (int i = 0; i < settings::kTimeFormatCount; ++i)
        m_timeFormat->addItem(QString::fromStdString(settings::timeFormatEntry(i, sample)));
    m_timeFormat->setCurrentIndex(s().timeFormat);
    auto* sound = new QPushButton(QString::fromUtf8("소리 변경..."), this);
    connect(sound, &QPushButton::clicked, &m_dialog, &SettingsDialog::soundSettingsRequested);

    auto* grid = new QGridLayout(this);
    QCheckBox* switches[] = {m_sound,       m_animation,   m_autostart,  m_showTitle,    m_closeAfterSend,
                             m_checkRecMemo, m_showRecvTop, m_hideBorder, m_notifyUnsend, m_autoManager};
    // Ten switches, two per row, fill rows 0 to 4, which is why the sound button goes in row 5 and
    // the format combos in rows 6 and 7.
    for (int i = 0; i < 10; ++i) grid->addWidget(switches[i], i / 2, i % 2);
    grid->addWidget(sound, 5, 0);
    grid->addWidget(new QLabel(QString::fromUtf8("날짜 형식 :"), this), 6, 0);
    grid->addWidget(m_dateFormat, 6, 1);
    grid->addWidget(new QLabel(QString::fromUtf8("시간 형식 :"), this), 7, 0);
    grid->addWidget(m_timeFormat, 7, 1);
}

// Autostart is not copied into the settings here; saveOutside applies it to the desktop instead.
bool EnvironmentPage::commit() {
    s().sound = m_sound->isChecked();
    s().animation = m_animation->isChecked();
    s().showTitle = m_showTitle->isChecked();
    s().closeAfterSend = m_closeAfterSend->isChecked();
    s().checkRecMemo = m_checkRecMemo->isChecked();
    s().showRecvTop = m_showRecvTop->isChecked();
    s().hideBorder = m_hideBorder->isChecked();
    s().notifyUnsend = m_notifyUnsend->isChecked();
    s().autoManager = m_autoManager->isChecked();
    s().dateFormat = m_dateFormat->currentIndex();
    s().timeFormat = m_timeFormat->currentIndex();
    return true;
}

// An empty executable in the context falls back to the running program's own path. A failed change
// only shows an error.
void EnvironmentPage::saveOutside() {
    if (m_autostart->isChecked() == m_autostartWas) return;
    std::string executable = context().executable;
    if (executable.empty()) executable = QCoreApplication::applicationFilePath().toStdString();
    if (!settings::setAutostart(m_autostart->isChecked(), executable, context().autostartArguments))
        showError(settings::kAutostartFailed);
}

// The font and text colour are edited in member copies and reach the settings only in commit.
MemoDefaultsPage::MemoDefaultsPage(SettingsDialog& dialog)
    : SettingsPage(dialog, QString::fromUtf8("메모 기본값")), m_font(s().font), m_textColour(s().defTextColor) {
    const settings::Environment& env = context().environment;
    m_fontLabel = new QLabel(this);
    m_fontLabel->setObjectName("FontSample");
    auto* fontButton = new QPushButton(QString::fromUtf8("글꼴(&F)..."), this);
    connect(fontButton, &QPushButton::clicked, this, &MemoDefaultsPage::chooseFont);

    // Both colour choosers ask through m_askColour rather than the dialog directly; an invalid
    // colour from it means nothing was chosen.
    m_askColour = [this](const QColor& current) { return QColorDialog::getColor(current, this); };
    m_colours = new QButtonGroup(this);
    auto* colours = new QWidget(this);
    colours->setObjectName("DefMemoColorIndex");
    addColourSwatches(colours);

    m_textColourSwatch = new qt::ColourSwatch(fromColorRef(m_textColour), QString(), this);
    m_textColourSwatch->setObjectName("DefTextColor");
    m_textColourSwatch->setToolTip(QString::fromUtf8("글자 색"));
    connect(m_textColourSwatch, &QAbstractButton::clicked, this, &MemoDefaultsPage::chooseTextColour);
    auto* textColourButton = new QPushButton(QString::fromUtf8("글자 색..."), this);
    connect(textColourButton, &QPushButton::clicked, this, &MemoDefaultsPage::chooseTextColour);

    // The size range runs from 150 by 100 up to the virtual screen size. When the screen size is
    // below the minimum, for example 0 with no screen, std::max keeps the upper bound at the
    // minimum, giving a range such as 150..150.
    m_width = makeSpin(s().initMemoWidth, 150, std::max(150, env.screenWidth), "InitMemoWidth", this);
    m_height = makeSpin(s().initMemoHeight, 100, std::max(100, env.screenHeight), "InitMemoHeight", this);
    m_scrollBar = makeCheck("스크롤바 사용", "ShowScrollBar", s().showScrollBar, this);

    auto* form = new QFormLayout(this);
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(m_fontLabel, 1);
    fontRow->addWidget(fontButton);
    form->addRow(QString::fromUtf8("글꼴 :"), fontRow);
    form->addRow(QString::fromUtf8("바탕 색 :"), colours);
    auto* textRow = new QHBoxLayout;
    textRow->addWidget(m_textColourSwatch, 1);
    textRow->addWidget(textColourButton);
    form->addRow(QString::fromUtf8("글자 색 :"), textRow);
    form->addRow(QString::fromUtf8("너비 :"), m_width);
    form->addRow(QString::fromUtf8("높이 :"), m_height);
    form->addRow(m_scrollBar);
    showFont();
}

// The table's colours as numbered swatches (seven per row; the first seven only on displays of
// 256 colours or fewer), then the custom colour on true-colour displays.
void MemoDefaultsPage::addColourSwatches(QWidget* container) {
    // The depth is also passed to memoFillColour, so each swatch shows the fill that its index
    // gets on this display.
    const int depth = context().environment.colourDepth;
    const int offered = depth > 8 ? settings::kMemoColourCount : settings::kPaletteMemoColourCount;
    auto* grid = new QGridLayout(container);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    for (int i = 0; i < offered; ++i) {
        auto* swatch = new qt::ColourSwatch(fromColorRef(settings::memoFillColour(uint32_t(i), depth)), QString::number(i + 1),
                                            container);
        // Button ids equal the table index, and commit stores that id directly as
        // defMemoColorIndex.
        swatch->setObjectName(QStringLiteral("DefMemoColorIndex_%1").arg(i));
        swatch->setCheckable(true);
        swatch->setMinimumWidth(36);
        m_colours->addButton(swatch, i);
        grid->addWidget(swatch, i / kSwatchColumns, i % kSwatchColumns);
    }
    const uint32_t current = s().defMemoColorIndex;
    // A stored custom colour is the code itself, flag included. Otherwise the last custom colour
    // kept in customColour seeds the custom swatch.
    m_customCode = (current & settings::kCustomColourFlag) ? current : s().customColour;
    if (depth > 8) {
        m_custom = new qt::ColourSwatch(fromColorRef(m_customCode & 0xFFFFFF), QString::fromUtf8("사용자 정의"), container);
        m_custom->setObjectName("DefMemoColorIndex_custom");
        m_custom->setCheckable(true);
        m_colours->addButton(m_custom, kCustomSwatch);
        // The custom swatch takes the first row after the numbered ones and spans three columns.
        // For example, with 10 swatches in rows 0 and 1, (10 + 6) / 7 puts it in row 2.
        grid->addWidget(m_custom, (offered + kSwatchColumns - 1) / kSwatchColumns, 0, 1, 3);
        connect(m_custom, &QAbstractButton::clicked, this, &MemoDefaultsPage::chooseCustomColour);
    }
    QAbstractButton* checked = (current & settings::kCustomColourFlag) ? static_cast<QAbstractButton*>(m_custom)
                                                                      : m_colours->button(int(current));
    // A stored index with no swatch, such as one beyond the palette entries on a low-depth
    // display, falls back to the first swatch, so a button is checked.
    if (!checked) checked = m_colours->button(0);
    checked->setChecked(true);
}

void MemoDefaultsPage::chooseCustomColour() {
    const QColor chosen = m_askColour(fromColorRef(m_customCode & 0xFFFFFF));
    if (!chosen.isValid()) return;
    // The flag marks the code as a custom colour rather than a table index. The swatch is checked
    // as well, since picking a colour selects it.
    m_customCode = settings::kCustomColourFlag | toColorRef(chosen);
    m_custom->setColour(chosen);
    m_custom->setChecked(true);
}

void MemoDefaultsPage::showFont() {
    QFont font = CfxLogFontToQFont(m_font);
    m_fontLabel->setFont(font);
    // The size in points, as font dialogs show it (the LOGFONT holds pixels at 96 dpi).
    m_fontLabel->setText(QString("%1, %2pt").arg(font.family()).arg(qRound(font.pointSizeF())));
    // The text-colour swatch is refreshed here too, which lets chooseTextColour reuse showFont to
    // update it.
    m_textColourSwatch->setColour(fromColorRef(m_textColour));
}

void MemoDefaultsPage::chooseFont() {
    bool ok = false;
    QFont chosen = QFontDialog::getFont(&ok, CfxLogFontToQFont(m_font), this);
    if (!ok) return;
    m_font = CfxLogFontFromQFont(chosen, m_font);
    showFont();
}

void MemoDefaultsPage::chooseTextColour() {
    QColor chosen = m_askColour(fromColorRef(m_textColour));
    if (!chosen.isValid()) return;
    m_textColour = toColorRef(chosen);
    showFont();
}

bool MemoDefaultsPage::commit() {
    s().font = m_font;
    // The character set is forced to this value whatever font was picked.
    s().font.charSet = 129;
    s().defTextColor = m_textColour;
    // checkedId is -1 when no button is checked, and std::max turns that into index 0. The custom
    // id stores the custom code instead of an index.
    const int chosen = m_colours->checkedId();
    s().defMemoColorIndex = chosen == kCustomSwatch ? m_customCode : uint32_t(std::max(chosen, 0));
    // A custom choice is also copied to customColour, so it is offered again after a table colour
    // is chosen later.
    if (s().defMemoColorIndex & settings::kCustomColourFlag) s().customColour = s().defMemoColorIndex;
    s().initMemoWidth = m_width->value();
    s().initMemoHeight = m_height->value();
    s().showScrollBar = m_scrollBar->isChecked();
    return true;
}

SecurityPage::SecurityPage(SettingsDialog& dialog) : SettingsPage(dialog, QString::fromUtf8("보안")) {
    m_useKey = makeCheck("암호 기능을 사용합니다.", "UseKey", s().useKey, this);
    m_useKeyRec = makeCheck("받은 메모는 항상 보안상태가 설정 되도록 합니다.", "UseKeyRec", s().useKeyRec, this);
    m_old = makeField({}, "OldPassword", 64, this);
    m_new = makeField({}, "NewPassword", 64, this);
    m_confirm = makeField({}, "ConfirmPassword", 64, this);
    for (QLineEdit* e : {m_old, m_new, m_confirm}) e->setEchoMode(QLineEdit::Password);
    // While a password is stored the old-password box starts with a placeholder of fixed length,
    // so that the box shows something without telling the password's length.
    if (!s().passKey.empty()) m_old->setText(QString::fromLatin1(kOldPasswordPlaceholder));
    // The password boxes are for use only while the feature is on (the old one only with a
    // password stored).
    const auto enablePasswords = [this] {
        const bool on = m_useKey->isChecked();
        m_old->setEnabled(on && !s().passKey.empty());
        m_new->setEnabled(on);
        m_confirm->setEnabled(on);
    };
    connect(m_useKey, &QCheckBox::toggled, this, enablePasswords);
    enablePasswords();
    auto* form = new QFormLayout(this);
    form->addRow(m_useKey);
    form->addRow(m_useKeyRec);
    form->addRow(QString::fromUtf8("이전 암호 :"), m_old);
    form->addRow(QString::fromUtf8("새 암호 :"), m_new);
    form->addRow(QString::fromUtf8("암호 확인 :"), m_confirm);
}

// The two switches are stored first, so turning the feature off saves at once and leaves the
// stored password untouched.
bool SecurityPage::commit() {
    s().useKey = m_useKey->isChecked();
    s().useKeyRec = m_useKeyRec->isChecked();
    const std::string newPassword = m_new->text().toStdString();
    // The old box counts as touched only when a password is stored and its text is no longer the
    // placeholder.
    const bool oldTouched = !s().passKey.empty() && m_old->text() != QString::fromLatin1(kOldPasswordPlaceholder);
    // The password changes only with the feature on and something typed into the three boxes.
    if (!s().useKey || (!oldTouched && newPassword.empty() && m_confirm->text().isEmpty())) return true;
    // The scrambler works on the bytes the desktop stores: CP949.
    const std::string id = cp949::fromUtf8(s().id);
    // With a password stored, the old box's text, placeholder included, is scrambled with the ID
    // and must equal the stored key. A mismatch returns false and keeps the page open.
    if (!s().passKey.empty()) {
        std::string oldKey;
        CfxEncrypt(id, cp949::fromUtf8(m_old->text().toStdString()), oldKey);
        if (oldKey != s().passKey) {
            showMessage("이전의 암호가 확인되지 않습니다. 다시 입력 바랍니다.", PromptIcon::Warning);
            m_old->setFocus();
            return false;
        }
    }
    // Both new boxes must match exactly, untrimmed, before anything is stored.
    if (newPassword != m_confirm->text().toStdString()) {
        showMessage("입력한 두개의 새 암호가 서로 다릅니다. 다시 입력 바랍니다.", PromptIcon::Warning);
        m_confirm->setFocus();
        return false;
    }
    if (newPassword.empty()) {
        // The old password checked and both new boxes left empty: the stored password is removed,
        // after a question, because memos in secure state then open without one.
        if (s().passKey.empty()) return true;
        // Answering No keeps the page open with focus on the new box, and the stored key stays as
        // it was.
        if (!askYesNo(kRemovePasswordQuestion)) {
            m_new->setFocus();
            return false;
        }
        s().passKey.clear();
        m_passKeyChanged = true;
        return true;
    }
    // The new key is scrambled with the ID straight into passKey. m_passKeyChanged tells
    // saveOutside to write it to the store.
    CfxEncrypt(id, cp949::fromUtf8(newPassword), s().passKey);
    m_passKeyChanged = true;
    return true;
}

// The key is written to the store only when commit changed it, removal included. A failed write
// shows an error.
void SecurityPage::saveOutside() {
    if (m_passKeyChanged && !settings::savePassKey(*context().store, s().passKey))
        showError(settings::kRegistryWriteFailed);
}

RecyclePage::RecyclePage(SettingsDialog& dialog) : SettingsPage(dialog, QString::fromUtf8("휴지통")) {
    m_useRecycled = makeCheck("버린 메모를 휴지통에 보관합니다.", "UseRecycled", s().useRecycled, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_useRecycled);
    layout->addStretch();
}

bool RecyclePage::commit() {
    s().useRecycled = m_useRecycled->isChecked();
    return true;
}

MemoDefaultsExtPage::MemoDefaultsExtPage(SettingsDialog& dialog) : SettingsPage(dialog, QString::fromUtf8("메모 기본값 확장")) {
    m_makeTransparent = makeCheck("새 메모를 투명하게 만듭니다.", "MakeTransparent", s().makeTransparent, this);
    // QSpinBox clamps to 10..245, so a stored value outside that range is pulled to the nearest
    // end.
    m_transparency = makeSpin(s().transparency, 10, 245, "Transparency", this);
    m_transparency->setEnabled(m_makeTransparent->isChecked());
    // The spin box is enabled only while transparency is on, both at the start and on each toggle.
    // Commit stores its value either way.
    connect(m_makeTransparent, &QCheckBox::toggled, m_transparency, &QWidget::setEnabled);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QString::fromUtf8("투명도 :"), this));
    row->addWidget(m_transparency);
    row->addWidget(new QLabel(QString::fromUtf8("(10~245)"), this));
    row->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_makeTransparent);
    layout->addLayout(row);
    layout->addStretch();
}

bool MemoDefaultsExtPage::commit() {
    s().makeTransparent = m_makeTransparent->isChecked();
    s().transparency = m_transparency->value();
    return true;
}

} // namespace dm::settingsui
