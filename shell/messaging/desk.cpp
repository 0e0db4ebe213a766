// SPDX-License-Identifier: MIT
#include "shell/messaging/desk.h"

#include "platform/qt/modalcounter.h"

#include <QDialog>

namespace dm::messaging {

int MessagingDesk::runDialog(QDialog& dialog) {
    qt::ModalScope modal;
    return dialog.exec();
}

} // namespace dm::messaging
