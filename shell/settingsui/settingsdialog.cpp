// SPDX-License-Identifier: MIT
#include "shell/settingsui/settingsdialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "platform/prompter.h"
#include "platform/qt/dialogbuttons.h"
#include "shell/settingsui/settingspages.h"

namespace dm::settingsui {
namespace {

// The list is as wide as its longest title and as tall as all of them: no page hides.
void fitPageListToTitles(QListWidget* list) {
    // Spacing is set before the height is summed because the sum reads spacing(). With spacing 2,
    // a frame of 1 and eleven rows of 20 px, the height is 2 + 4 + 11 × (20 + 4) = 270.
    list->setObjectName(QStringLiteral("Pages"));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSpacing(2);
    int height = 2 * list->frameWidth() + 2 * list->spacing();
    for (int i = 0; i < list->count(); ++i) height += list->sizeHintForRow(i) + 2 * list->spacing();
    // The widest title plus both frames plus a 16 px margin. The list must already hold its items,
    // so the dialog calls this only after adding every title.
    list->setFixedWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth() + 16);
    list->setMinimumHeight(height);
}

} // namespace

// m_settings is declared before m_pages, so it is filled before any page is built. Each page reads
// it through workingSettings() in its constructor.
SettingsDialog::SettingsDialog(const settings::Settings& current, SettingsContext context, QWidget* parent)
    : QDialog(parent), m_settings(current), m_context(std::move(context)), m_pageList(new QListWidget(this)),
      m_stack(new QStackedWidget(this)) {
    setWindowTitle(QString::fromUtf8("설정"));
    // The order here gives both the list row and the stack index of each page, so row i always
    // shows page i.
    m_pages = {
        new MyNetworkPage(*this),    new AddressBookPage(*this), new AbsencePage(*this),
        new EnvironmentPage(*this),  new MemoDefaultsPage(*this), new SecurityPage(*this),
        new RecyclePage(*this),      new MemoDefaultsExtPage(*this), new BackgroundPage(*this),
        new ActiveSyncPage(*this),   new UpdatePage(*this),
    };
    for (SettingsPage* page : m_pages) {
        m_pageList->addItem(page->title());
        m_stack->addWidget(page);
    }
    fitPageListToTitles(m_pageList);
    connect(m_pageList, &QListWidget::currentRowChanged, m_stack, &QStackedWidget::setCurrentIndex);
    // Runs after the connect so that the signal switches the stack to the first page.
    m_pageList->setCurrentRow(0);

    QDialogButtonBox* buttons = qt::okCancelButtons(this);
    auto* pages = new QHBoxLayout;
    pages->addWidget(m_pageList);
    // A stretch of 1 gives all spare width to the pages while the list keeps its fixed width.
    pages->addWidget(m_stack, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pages, 1);
    layout->addWidget(buttons);
}

QWidget* SettingsDialog::currentPage() const { return m_stack->currentWidget(); }

QString SettingsDialog::currentPageTitle() const {
    const QListWidgetItem* item = m_pageList->currentItem();
    return item ? item->text() : QString();
}

// The stack index is used as the row because both were filled in the same order.
void SettingsDialog::showPage(QWidget* page) { m_pageList->setCurrentRow(m_stack->indexOf(page)); }

// Pages commit in list order. The first that refuses is brought to the front, the dialog stays
// open, and later pages are not committed. Validation runs only after every page has committed.
// The stores outside the settings key are written only when a store exists, and only after the
// settings were saved. A failed save shows the error but still closes the dialog.
void SettingsDialog::accept() {
    for (SettingsPage* page : m_pages) {
        if (!page->commit()) {
            showPage(page);
            return;
        }
    }
    settings::validate(m_settings, m_context.environment);
    if (m_context.store) {
        if (!settings::save(*m_context.store, m_settings)) showError(settings::kRegistryWriteFailed);
        for (SettingsPage* page : m_pages) page->saveOutside();
    }
    QDialog::accept();
}

} // namespace dm::settingsui
