// SPDX-License-Identifier: MIT
// The pages "ActiveSync" and "자동 업데이트": the device sync filters and the update interval,
// each kept in its own registry key.
#include <QComboBox>
#include <QFormLayout>

#include "shell/settingsui/controls.h"
#include "shell/settingsui/settingspages.h"
#include "support/cfxreg.h"

namespace dm::settingsui {
namespace {

// Reads a DWORD of a key in the current-user hive, keeping `fallback` when absent.
uint32_t readDword(const reg::Store* store, const char* key, const char* name, uint32_t fallback) {
    if (store) store->getDword(reg::Hive::CurrentUser, key, name, fallback);
    return fallback;
}

} // namespace

// Each control's object name is its registry value name. The check boxes pass a fallback of 1 to
// readDword, and the limits pass a fallback of 0.
ActiveSyncPage::ActiveSyncPage(SettingsDialog& dialog) : SettingsPage(dialog, QString::fromUtf8("ActiveSync")) {
    const reg::Store* store = context().store;
    m_onlyMine = makeCheck("내가 쓴 메모만 동기화합니다.", "OnlyMine", readDword(store, kActiveSyncKey, "OnlyMine", 1), this);
    m_delDesktop = makeCheck("장치에서 지운 메모는 데스크톱에서도 지웁니다.", "DelDesktop",
                             readDword(store, kActiveSyncKey, "DelDesktop", 1), this);
    // The value is capped at 999999 before the int cast, so it fits the spin range and cannot turn
    // negative. For example, 2000000 shows as 999999.
    auto limit = [&](const char* name) {
        return makeSpin(int(std::min<uint32_t>(readDword(store, kActiveSyncKey, name, 0), 999999)), 0, 999999, name, this);
    };
    m_dayLimit = limit("DayLimit");
    m_countLimit = limit("TotalCountLimit");
    m_totalSize = limit("TotalSizeLimit");
    m_oneSize = limit("OneSizeLimit");
    auto* form = new QFormLayout(this);
    form->addRow(m_onlyMine);
    form->addRow(m_delDesktop);
    form->addRow(QString::fromUtf8("최근 며칠 이내의 메모만 (일, 0은 제한 없음) :"), m_dayLimit);
    form->addRow(QString::fromUtf8("최대 메모 개수 (0은 제한 없음) :"), m_countLimit);
    form->addRow(QString::fromUtf8("전체 크기 제한 (KB, 0은 제한 없음) :"), m_totalSize);
    form->addRow(QString::fromUtf8("메모 하나의 크기 제한 (KB, 0은 제한 없음) :"), m_oneSize);
}

// The store is not checked here. The dialog calls saveOutside() only when a store is set. The key
// is created first, and all six values are written in one update.
void ActiveSyncPage::saveOutside() {
    context().store->update(reg::Hive::CurrentUser, [&](reg::HiveData& hive) {
        CfxRegKey key(hive, kActiveSyncKey);
        key.create();
        // Check boxes are stored as 0 or 1.
        CfxRegWrite(&key, "OnlyMine", uint32_t(m_onlyMine->isChecked()));
        CfxRegWrite(&key, "DelDesktop", uint32_t(m_delDesktop->isChecked()));
        CfxRegWrite(&key, "DayLimit", m_dayLimit->value());
        CfxRegWrite(&key, "TotalCountLimit", m_countLimit->value());
        CfxRegWrite(&key, "TotalSizeLimit", m_totalSize->value());
        CfxRegWrite(&key, "OneSizeLimit", m_oneSize->value());
    });
}

// For example, 10 days gives position 3 ("15일마다") and 16 days gives 4. Zero or a negative count
// gives 0 ("시작할 때마다").
int updateIntervalPosition(int days) {
    if (days <= 0) return 0;
    if (days == 1) return 1;
    if (days <= 7) return 2;
    if (days <= 15) return 3;
    return 4;
}

// An out-of-range position, such as −1 from a combo with nothing selected, stores 0 days. A stored
// 10 is shown at position 3 and saved back as 15.
int updateIntervalDays(int position) {
    static constexpr int kDays[] = {0, 1, 7, 15, 30};
    return kDays[position >= 0 && position < 5 ? position : 0];
}

UpdatePage::UpdatePage(SettingsDialog& dialog) : SettingsPage(dialog, QString::fromUtf8("자동 업데이트")) {
    m_interval = new QComboBox(this);
    m_interval->setObjectName("Interval");
    m_interval->addItems({QString::fromUtf8("시작할 때마다"), QString::fromUtf8("매일"), QString::fromUtf8("7일마다"),
                          QString::fromUtf8("15일마다"), QString::fromUtf8("30일마다")});
    // An interval that was never stored is the updater's first value, 7 days.
    m_interval->setCurrentIndex(updateIntervalPosition(int(readDword(context().store, kUpdateKey, "Interval", 7))));
    auto* form = new QFormLayout(this);
    form->addRow(QString::fromUtf8("업데이트 검사 주기 :"), m_interval);
}

void UpdatePage::saveOutside() {
    // Writes the days for the selected position: position 2 writes 7.
    context().store->setDword(reg::Hive::CurrentUser, kUpdateKey, "Interval", uint32_t(updateIntervalDays(m_interval->currentIndex())));
}

} // namespace dm::settingsui
