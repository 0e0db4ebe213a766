// SPDX-License-Identifier: MIT
// The printer memos print on: chosen in "프린터 설정" (printer and page) and remembered for the
// session. The system's printers may come and go while the program runs: a printer that is gone
// by the next print gives way to the system's default printer.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QPrinter;
class QWidget;

namespace dm::memowindow {

// The printer to print on: `chosen` while the system still has it, else the system's default
// (empty when there is none; Qt then prints to a file).
QString printerToUse(const QString& chosen, const QStringList& available, const QString& systemDefault);

class PrinterChoice {
public:
    PrinterChoice();
    ~PrinterChoice();

    // The session's printer, first checked against the printers the system has now.
    QPrinter& printer();
    // The printer setup dialog "프린터 설정": the printer (its list read when the dialog opens)
    // and, by "용지 설정(&S)...", the paper and its orientation. True when confirmed.
    bool setUp(QWidget* owner);

private:
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace dm::memowindow
