// SPDX-License-Identifier: MIT
// The pages of the settings dialog, in their order. Each reads the working settings when built
// and takes its controls back in commit(); pages with stores outside the settings key write
// them in saveOutside(), after the settings were saved.
#pragma once

#include <QWidget>

#include "shell/settings/backgroundlist.h"
#include "platform/sharedlibrary.h"
#include "shell/settingsui/settingsdialog.h"

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;

namespace dm::qt {
class ColourSwatch;
}

namespace dm::settingsui {

class SettingsPage : public QWidget {
public:
    SettingsPage(SettingsDialog& dialog, const QString& title) : m_dialog(dialog), m_title(title) {}
    const QString& title() const { return m_title; }
    // False keeps the dialog open (the page has told the user why).
    virtual bool commit() = 0;
    virtual void saveOutside() {}

protected:
    settings::Settings& s() { return m_dialog.workingSettings(); }
    const SettingsContext& context() const { return m_dialog.context(); }
    SettingsDialog& m_dialog;

private:
    QString m_title;
};

// "나의 네트워크 정보"
class MyNetworkPage : public SettingsPage {
public:
    explicit MyNetworkPage(SettingsDialog& dialog);
    bool commit() override;
    void openExtended(); // "고급(E)..."

private:
    QLineEdit *m_owner, *m_id, *m_email, *m_chatId;
    QCheckBox* m_nameAddress;
};

// "주소록 파일 폴더"
class AddressBookPage : public SettingsPage {
public:
    explicit AddressBookPage(SettingsDialog& dialog);
    bool commit() override;

private:
    QComboBox* m_use;
    QLineEdit *m_book1, *m_book2;
};

// "부재중"
class AbsencePage : public SettingsPage {
public:
    explicit AbsencePage(SettingsDialog& dialog);
    bool commit() override;

private:
    QCheckBox* m_sleep;
    QPlainTextEdit* m_text;
};

// "환경"
class EnvironmentPage : public SettingsPage {
public:
    explicit EnvironmentPage(SettingsDialog& dialog);
    bool commit() override;
    void saveOutside() override;

private:
    QCheckBox *m_sound, *m_animation, *m_autostart, *m_showTitle, *m_closeAfterSend, *m_checkRecMemo, *m_showRecvTop,
        *m_hideBorder, *m_notifyUnsend, *m_autoManager;
    QComboBox *m_dateFormat, *m_timeFormat;
    bool m_autostartWas = false;
};

// "메모 기본값": the memo colour is picked from swatches (the table's colours, and a custom one).
class MemoDefaultsPage : public SettingsPage {
public:
    explicit MemoDefaultsPage(SettingsDialog& dialog);
    bool commit() override;
    void chooseFont();
    void chooseTextColour();
    void chooseCustomColour(); // the "사용자 정의" swatch
    // Tests answer the colour dialog in place of a user (an invalid colour: cancelled).
    void setColourAsker(std::function<QColor(const QColor& current)> ask) { m_askColour = std::move(ask); }

private:
    void showFont();
    void addColourSwatches(QWidget* container);
    CfxLogFont m_font;
    uint32_t m_textColour = 0;
    uint32_t m_customCode = 0; // the custom swatch's colour code (flag plus COLORREF)
    QLabel* m_fontLabel;
    QButtonGroup* m_colours;
    qt::ColourSwatch* m_custom = nullptr;
    qt::ColourSwatch* m_textColourSwatch;
    QSpinBox *m_width, *m_height;
    QCheckBox* m_scrollBar;
    std::function<QColor(const QColor&)> m_askColour;
};

// "보안"
inline constexpr const char* kOldPasswordPlaceholder = "tulipsarefresh";
// Asked before the stored password is removed (old password given, both new boxes empty).
inline constexpr const char* kRemovePasswordQuestion =
    "저장된 암호를 지웁니다. 보안 상태의 메모는 암호 없이 열 수 있게 됩니다. 계속하시겠습니까?";

class SecurityPage : public SettingsPage {
public:
    explicit SecurityPage(SettingsDialog& dialog);
    bool commit() override;
    void saveOutside() override;

private:
    QCheckBox *m_useKey, *m_useKeyRec;
    QLineEdit *m_old, *m_new, *m_confirm;
    bool m_passKeyChanged = false;
};

// "휴지통"
class RecyclePage : public SettingsPage {
public:
    explicit RecyclePage(SettingsDialog& dialog);
    bool commit() override;

private:
    QCheckBox* m_useRecycled;
};

// "메모 기본값 확장"
class MemoDefaultsExtPage : public SettingsPage {
public:
    explicit MemoDefaultsExtPage(SettingsDialog& dialog);
    bool commit() override;

private:
    QCheckBox* m_makeTransparent;
    QSpinBox* m_transparency;
};

// "배경 그림": edits "usermark.inf" in the AdvImg folder.
class BackgroundPage : public SettingsPage {
public:
    explicit BackgroundPage(SettingsDialog& dialog);
    bool commit() override { return true; }
    void saveOutside() override;
    // "가져 오기..." with a chosen file; false (after the message) when it cannot be used.
    bool importPicture(const QString& path);
    void deleteSelected();
    // "크기 조정..." and "밝기 조정..." on the selected picture, through the image library.
    void resizeSelected();
    void brightenSelected();
    std::filesystem::path folder() const;
    // The image library the tools load on first use (by name or path; tests name another).
    void setImageLibrary(std::string nameOrPath);

private:
    void selectionChanged();
    void storeSelection();
    // A function of the image library, loaded on first use and kept while the page lives; null
    // after telling the user when the library or the function is missing.
    template <typename F>
    F imageTool(const char* name);
    QCheckBox* m_use;
    QListWidget* m_list;
    QComboBox* m_mode;
    QCheckBox* m_transparent;
    std::string m_imageLibraryName;
    SharedLibrary m_imageLibrary;
};

// "ActiveSync": the device synchronisation filters.
class ActiveSyncPage : public SettingsPage {
public:
    explicit ActiveSyncPage(SettingsDialog& dialog);
    bool commit() override { return true; }
    void saveOutside() override;

private:
    QCheckBox *m_onlyMine, *m_delDesktop;
    QSpinBox *m_dayLimit, *m_countLimit, *m_totalSize, *m_oneSize;
};

// "자동 업데이트": the days between update checks.
class UpdatePage : public SettingsPage {
public:
    explicit UpdatePage(SettingsDialog& dialog);
    bool commit() override { return true; }
    void saveOutside() override;

private:
    QComboBox* m_interval;
};

// The update page's list position for a stored interval (0, 1, up to 7, up to 15, above 15),
// and the interval each position stores.
int updateIntervalPosition(int days);
int updateIntervalDays(int position);

inline constexpr const char* kActiveSyncKey = settings::kActiveSyncKeyPath;
inline constexpr const char* kUpdateKey = "Software\\Vantrel\\VelUpdate2\\Product\\DESKMEMO";

} // namespace dm::settingsui
