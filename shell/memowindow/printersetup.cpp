// SPDX-License-Identifier: MIT
#include "shell/memowindow/printersetup.h"

#include "platform/qt/modalcounter.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace dm::memowindow {

// Keeps `chosen` only when it is non-empty and still in `available`. Otherwise it falls back to
// `systemDefault`, but only if that is listed too, so a default missing from the list gives an
// empty name. Example: chosen "A", available {"B"}, default "B" gives "B"; with available {} the
// result is empty.
QString printerToUse(const QString& chosen, const QStringList& available, const QString& systemDefault) {
    if (!chosen.isEmpty() && available.contains(chosen)) return chosen;
    return available.contains(systemDefault) ? systemDefault : QString();
}

// The QPrinter is owned here and lives as long as the choice, so its name and page layout carry
// over from one print to the next in the session.
PrinterChoice::PrinterChoice() : m_printer(std::make_unique<QPrinter>()) {}
PrinterChoice::~PrinterChoice() = default;

QPrinter& PrinterChoice::printer() {
    const QString use = printerToUse(m_printer->printerName(), QPrinterInfo::availablePrinterNames(),
                                     QPrinterInfo::defaultPrinterName());
    // The name is rewritten only when the check changed it, so a printer that is still present is
    // left as it was.
    if (use != m_printer->printerName()) m_printer->setPrinterName(use);
    return *m_printer;
}

bool PrinterChoice::setUp(QWidget* owner) {
    // Calling printer() first drops a printer that has gone, so the box opens on a listed name or
    // on none.
    QPrinter& current = printer();
    QDialog d(owner);
    d.setWindowTitle(QStringLiteral("프린터 설정"));
    auto* layout = new QVBoxLayout(&d);
    auto* form = new QFormLayout;
    auto* names = new QComboBox(&d);
    names->setObjectName(QStringLiteral("Printer"));
    names->addItems(QPrinterInfo::availablePrinterNames());
    names->setCurrentText(current.printerName());
    // With no printers listed the box is disabled and shows the placeholder set below.
    names->setEnabled(names->count() > 0);
    // Without a printer memos print into a PDF file; the empty box says so.
    names->setPlaceholderText(QStringLiteral("설치된 프린터 없음 (PDF 파일로 인쇄)"));
    form->addRow(QStringLiteral("프린터 :"), names);
    layout->addLayout(form);
    // The page is set up on a copy bound to the printer shown, so Cancel leaves everything.
    QPrinter trial;
    trial.setPrinterName(current.printerName());
    trial.setPageLayout(current.pageLayout());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    QPushButton* page = buttons->addButton(QStringLiteral("용지 설정(&S)..."), QDialogButtonBox::ActionRole);
    page->setObjectName(QStringLiteral("PageSetup"));
    // The lambda captures `trial` and `names` by reference; both outlive d.exec(), which runs and
    // returns inside setUp.
    QObject::connect(page, &QPushButton::clicked, &d, [&] {
        // The layout is saved and put back around setPrinterName, so paper and orientation chosen
        // earlier follow the printer now picked in the box.
        const QPageLayout kept = trial.pageLayout();
        trial.setPrinterName(names->currentText());
        trial.setPageLayout(kept);
        QPageSetupDialog(&trial, &d).exec();
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    layout->addWidget(buttons);
    // The scope lasts until setUp returns, so it covers the whole exec of the dialog.
    qt::ModalScope modal;
    if (d.exec() != QDialog::Accepted) return false;
    // Only OK copies the shown name and the trial's layout into the session printer. Cancel
    // returns false and leaves it as it was.
    current.setPrinterName(names->currentText());
    current.setPageLayout(trial.pageLayout());
    return true;
}

} // namespace dm::memowindow
