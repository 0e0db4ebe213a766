// SPDX-License-Identifier: MIT
// Runs the program's modal dialogs (the address-book editor, the sound chooser ...), each counted
// as an open dialog while it runs. Tests answer them in place of a user by setting a runner.
#pragma once

#include <functional>

class QDialog;

namespace dm::app {

class DialogRunner {
public:
    using Runner = std::function<int(QDialog&)>;

    // Runs `dialog` modally (or hands it to the runner) and returns its result code.
    int exec(QDialog& dialog) const;
    void setRunner(Runner run) { m_run = std::move(run); }
    // exec() as a function, for libraries that take one (abookui::EditorContext::execDialog).
    Runner asFunction() const {
        return [this](QDialog& dialog) { return exec(dialog); };
    }

private:
    Runner m_run;
};

} // namespace dm::app
