// SPDX-License-Identifier: MIT
#include "shell/memowindow/printersetup.h"

#include "testsupport/qtapp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using dm::memowindow::PrinterChoice;
using dm::memowindow::printerToUse;

TEST(PrinterSetup, AGonePrinterGivesWayToTheSystemDefault) {
    // As the cases show, printerToUse keeps the chosen printer while it is still available.
    // Otherwise it takes the system default, but only if that default is itself available. Failing
    // both it gives an empty name: in the last case, "office" is neither available nor usable as
    // the default, so the result is "".
    struct Case { const char* chosen; QStringList available; const char* systemDefault; const char* expected; };
    const Case cases[] = {
        {"office", {"office", "lobby"}, "lobby", "office"},
        {"office", {"lobby"}, "lobby", "lobby"},  // removed since it was chosen
        {"", {"lobby"}, "lobby", "lobby"},         // nothing chosen yet
        {"office", {}, "", ""},                    // no printer left: Qt prints to a file
        {"office", {"lobby"}, "office", ""},       // a stale default is no printer either
    };
    for (const Case& c : cases)
        EXPECT_EQ(printerToUse(c.chosen, c.available, c.systemDefault), QString::fromUtf8(c.expected)) << c.chosen;
}

namespace {

// Runs `step` on the modal dialog of type D once it is open.
template <typename D, typename Step> void whenOpen(Step step) {
    QTimer::singleShot(0, [step] {
        // The zero-delay timer first runs once an event loop turns, normally inside the dialog's
        // exec. If no modal widget of type D is up yet, it schedules itself again.
        auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!d) return whenOpen<D>(step);
        step(*d);
    });
}

} // namespace

// Both rounds use the same PrinterChoice, and the cancelled round comes first. The portrait layout
// it must leave unchanged is then the starting point the confirmed round turns into landscape.
TEST(PrinterSetup, ThePageChosenIsKeptOnlyWhenConfirmed) {
    dm::test::qtApp();
    PrinterChoice choice;
    ASSERT_EQ(choice.printer().pageLayout().orientation(), QPageLayout::Portrait);
    for (const bool confirm : {false, true}) {
        QString title, printerShown;
        // This is queued before setUp is called, so it runs inside the setup dialog's own modal
        // loop.
        whenOpen<QDialog>([&](QDialog& setup) {
            title = setup.windowTitle();
            printerShown = setup.findChild<QComboBox*>(QStringLiteral("Printer"))->currentText();
            // With no printers the combo box has no current item, and its placeholder text is what
            // the user sees.
            if (printerShown.isEmpty()) printerShown = setup.findChild<QComboBox*>(QStringLiteral("Printer"))->placeholderText();
            // This is queued before the PageSetup click, which opens the page dialog modally. The
            // step runs in that nested loop; the landscape button is clicked only if the page
            // dialog has one.
            whenOpen<QPageSetupDialog>([](QPageSetupDialog& page) {
                auto* landscape = page.findChild<QRadioButton*>(QStringLiteral("landscape"));
                if (landscape) landscape->click();
                page.accept();
            });
            setup.findChild<QPushButton*>(QStringLiteral("PageSetup"))->click();
            QDialogButtonBox* box = setup.findChild<QDialogButtonBox*>();
            // This is reached after the page dialog has been accepted and closed. OK or Cancel
            // then decides whether that page change is kept.
            box->button(confirm ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        // setUp returns true only when the dialog was confirmed.
        EXPECT_EQ(choice.setUp(nullptr), confirm);
        EXPECT_EQ(title, QStringLiteral("프린터 설정"));
        // The printer in use, or where the print goes on a system without printers.
        EXPECT_EQ(printerShown, QPrinterInfo::availablePrinterNames().isEmpty()
                                    ? QStringLiteral("설치된 프린터 없음 (PDF 파일로 인쇄)")
                                    : choice.printer().printerName());
        // Landscape appears only after OK; after Cancel the layout stays portrait even though the
        // page dialog was accepted.
        EXPECT_EQ(choice.printer().pageLayout().orientation(), confirm ? QPageLayout::Landscape : QPageLayout::Portrait)
            << confirm;
    }
}
