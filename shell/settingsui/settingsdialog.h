// SPDX-License-Identifier: MIT
// The settings dialog: eleven pages over a working copy of the settings, their titles listed
// beside them so that every page is one click away.
// OK lets every page check and take its controls, then saves the settings and the stores some
// pages keep elsewhere (start-up entry, lock password, device sync filters, update interval,
// background list). Every control carries the registry value name as its object name.
#pragma once

#include <QDialog>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "shell/settings/settings.h"

class QListWidget;
class QStackedWidget;

namespace dm::settingsui {

struct SettingsContext {
    reg::Store* store = nullptr; // not owned; must outlive the dialog
    settings::Environment environment;
    std::string computerName;
    std::string ipAddress;
    std::filesystem::path appHome; // holds "AdvImg"
    std::string executable;        // what the start-up entry starts (empty: this program)
    std::vector<std::string> autostartArguments;
    std::string defaultDirectoryHost; // shown when ServerAddr is empty
};

class SettingsPage;

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    SettingsDialog(const settings::Settings& current, SettingsContext context, QWidget* parent = nullptr);

    // The edited settings; after accept() they are what was saved.
    const settings::Settings& settings() const { return m_settings; }
    settings::Settings& workingSettings() { return m_settings; }
    const SettingsContext& context() const { return m_context; }
    // The user agreed to restart the program (network use or port changed).
    bool restartRequested() const { return m_restart; }
    void requestRestart() { m_restart = true; }

    // The list of page titles and the pages it switches between, in the same order.
    QListWidget* pageList() const { return m_pageList; }
    QStackedWidget* pageStack() const { return m_stack; }
    QWidget* currentPage() const;
    QString currentPageTitle() const;
    void showPage(QWidget* page);
    void accept() override;

signals:
    void soundSettingsRequested(); // "소리 변경..."

private:
    settings::Settings m_settings;
    SettingsContext m_context;
    QListWidget* m_pageList;
    QStackedWidget* m_stack;
    std::vector<SettingsPage*> m_pages;
    bool m_restart = false;
};

} // namespace dm::settingsui
