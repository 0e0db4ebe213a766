// SPDX-License-Identifier: MIT
#include "shell/settingsui/settingsdialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "shell/settingsui/settingspages.h"

namespace dm::settingsui {

SettingsDialog::SettingsDialog(const settings::Settings& current, SettingsContext context, QWidget* parent)
    : QDialog(parent), m_settings(current), m_context(std::move(context)), m_tabs(new QTabWidget(this)) {
    setWindowTitle(QString::fromUtf8("설정"));
    m_pages = {
        new MyNetworkPage(*this),    new AddressBookPage(*this), new AbsencePage(*this),
        new EnvironmentPage(*this),  new MemoDefaultsPage(*this), new SecurityPage(*this),
        new RecyclePage(*this),      new MemoDefaultsExtPage(*this), new BackgroundPage(*this),
        new ActiveSyncPage(*this),   new UpdatePage(*this),
    };
    for (SettingsPage* page : m_pages) m_tabs->addTab(page, page->title());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QString::fromUtf8("확인"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("취소"));
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
}

void SettingsDialog::accept() {
    for (SettingsPage* page : m_pages) {
        if (!page->commit()) {
            m_tabs->setCurrentWidget(page);
            return;
        }
    }
    settings::validate(m_settings, m_context.environment);
    if (m_context.store) {
        settings::save(*m_context.store, m_settings); // reports its own failure
        for (SettingsPage* page : m_pages) page->saveOutside();
    }
    QDialog::accept();
}

} // namespace dm::settingsui
