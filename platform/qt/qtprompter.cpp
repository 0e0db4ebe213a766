// SPDX-License-Identifier: MIT
#include "platform/qt/qtprompter.h"

#include "platform/qt/modalcounter.h"

#include <QApplication>
#include <QMessageBox>

namespace dm::qt {
namespace {

// Stop maps to Critical; the returns after these switches cover values outside the enums.
QMessageBox::Icon boxIcon(PromptIcon icon) {
    switch (icon) {
    case PromptIcon::None: return QMessageBox::NoIcon;
    case PromptIcon::Information: return QMessageBox::Information;
    case PromptIcon::Warning: return QMessageBox::Warning;
    case PromptIcon::Question: return QMessageBox::Question;
    case PromptIcon::Stop: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons boxButtons(PromptButtons buttons) {
    switch (buttons) {
    case PromptButtons::Ok: return QMessageBox::Ok;
    case PromptButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case PromptButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case PromptButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case PromptButtons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// exec() returns the value of the clicked StandardButton; anything not listed, Ok included, reads
// as Ok.
PromptAnswer answerOf(int button) {
    switch (button) {
    case QMessageBox::Yes: return PromptAnswer::Yes;
    case QMessageBox::No: return PromptAnswer::No;
    case QMessageBox::Retry: return PromptAnswer::Retry;
    case QMessageBox::Cancel: return PromptAnswer::Cancel;
    default: return PromptAnswer::Ok;
    }
}

// What a question left unanswered means: cancel where it can be cancelled, else no.
PromptAnswer cancellingAnswer(PromptButtons buttons) {
    // A YesNo box has no cancel and answers No; an Ok box answers Ok, its only answer.
    switch (buttons) {
    case PromptButtons::Ok: return PromptAnswer::Ok;
    case PromptButtons::YesNo: return PromptAnswer::No;
    case PromptButtons::OkCancel:
    case PromptButtons::YesNoCancel:
    case PromptButtons::RetryCancel: return PromptAnswer::Cancel;
    }
    return PromptAnswer::Cancel;
}

} // namespace

PromptAnswer QtPrompter::ask(const Prompt& prompt) {
    // While leaving, no box is shown at all, so a caller on its way out cannot start another
    // nested loop.
    if (leavingModalLoops()) return cancellingAnswer(prompt.buttons); // the program is ending
    // activeWindow() may be null, and the box then has no parent.
    QMessageBox box(boxIcon(prompt.icon), prompt.caption.empty() ? m_caption : QString::fromStdString(prompt.caption),
                    QString::fromStdString(prompt.text), boxButtons(prompt.buttons), QApplication::activeWindow());
    // Texts carry names and absence texts from other desktops: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    if (prompt.defaultAnswer) {
        // Ok, or any answer not matched, selects the Ok button.
        const QMessageBox::StandardButton button = *prompt.defaultAnswer == PromptAnswer::Yes      ? QMessageBox::Yes
                                                   : *prompt.defaultAnswer == PromptAnswer::No     ? QMessageBox::No
                                                   : *prompt.defaultAnswer == PromptAnswer::Cancel ? QMessageBox::Cancel
                                                   : *prompt.defaultAnswer == PromptAnswer::Retry  ? QMessageBox::Retry
                                                                                                   : QMessageBox::Ok;
        box.setDefaultButton(button);
    }
    // The counter is raised only while exec() runs and lowered when ask returns.
    ModalScope modal;
    const int button = box.exec();
    // A box ended by leaveModalLoops reports the cancelling answer for its buttons, not whichever
    // button closed it: a YesNoCancel box gives Cancel.
    return leavingModalLoops() ? cancellingAnswer(prompt.buttons) : answerOf(button);
}

} // namespace dm::qt
