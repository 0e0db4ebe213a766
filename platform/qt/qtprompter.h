// SPDX-License-Identifier: MIT
// The desktop's prompter: every dm::prompter() question becomes a QMessageBox, counted by the
// modal-dialog counter while it is open.
#pragma once

#include "platform/prompter.h"

#include <QString>

namespace dm::qt {

class QtPrompter : public Prompter {
public:
    // `defaultCaption` is used for prompts that leave their caption empty.
    explicit QtPrompter(QString defaultCaption) : m_caption(std::move(defaultCaption)) {}
    PromptAnswer ask(const Prompt& prompt) override;

private:
    QString m_caption;
};

} // namespace dm::qt
