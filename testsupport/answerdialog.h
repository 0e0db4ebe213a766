// SPDX-License-Identifier: MIT
// Answers the next modal dialog of a GUI test as a user would: once it is up, `fill` sets its
// controls, then the push button with the caption `button` is clicked.
#pragma once

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace dm::test {

inline void answerDialog(std::function<void(QWidget&)> fill, const char* button, int attempts = 1000) {
    QTimer::singleShot(0, [=] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) {
            if (attempts > 0) answerDialog(fill, button, attempts - 1);
            return;
        }
        fill(*dialog);
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8(button)) return b->click();
    });
}

} // namespace dm::test
