// SPDX-License-Identifier: MIT
#include "shell/features/dialogrunner.h"

#include "platform/qt/modalcounter.h"

#include <QDialog>

namespace dm::app {

int DialogRunner::exec(QDialog& dialog) const {
    // The scope lasts for the whole run, so the dialog counts as open even when a test runner
    // answers it.
    qt::ModalScope modal;
    return m_run ? m_run(dialog) : dialog.exec();
}

} // namespace dm::app
