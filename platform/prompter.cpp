// SPDX-License-Identifier: MIT
#include "platform/prompter.h"

namespace dm {
namespace {
// Not owned. While it is null, prompter() answers with its built-in ScriptedPrompter.
Prompter* g_prompter = nullptr;

// The answer of the leftmost button of each set, used when no scripted answer is queued. The final
// return covers values outside the enum.
PromptAnswer firstButton(PromptButtons b) {
    switch (b) {
    case PromptButtons::Ok:
    case PromptButtons::OkCancel: return PromptAnswer::Ok;
    case PromptButtons::YesNo:
    case PromptButtons::YesNoCancel: return PromptAnswer::Yes;
    case PromptButtons::RetryCancel: return PromptAnswer::Retry;
    }
    return PromptAnswer::Ok;
}
} // namespace

Prompter& prompter() {
    // Built on first use and kept until exit, so the prompts it records pile up across calls
    // unless cleared.
    static ScriptedPrompter fallback;
    return g_prompter ? *g_prompter : fallback;
}

// Returns the previous prompter so that ScopedPrompter can restore it when its scope ends.
Prompter* setPrompter(Prompter* p) {
    Prompter* previous = g_prompter;
    g_prompter = p;
    return previous;
}

// The empty caption means the program's name is shown.
void showMessage(const std::string& text, PromptIcon icon) { prompter().ask({text, {}, icon, PromptButtons::Ok}); }

void showError(const std::string& text) { showMessage(text, PromptIcon::Stop); }

bool askYesNo(const std::string& text, const std::string& caption) {
    return prompter().ask({text, caption, PromptIcon::Question, PromptButtons::YesNo}) == PromptAnswer::Yes;
}

// Records every prompt, including those answered from the queue. Queued answers are used in FIFO
// order and are returned even when they match none of the prompt's buttons.
PromptAnswer ScriptedPrompter::ask(const Prompt& prompt) {
    m_prompts.push_back(prompt);
    if (m_answers.empty()) return firstButton(prompt.buttons);
    PromptAnswer a = m_answers.front();
    m_answers.pop_front();
    return a;
}

// Only the texts, in the order they were asked.
std::vector<std::string> ScriptedPrompter::texts() const {
    std::vector<std::string> out;
    for (const Prompt& p : m_prompts) out.push_back(p.text);
    return out;
}

} // namespace dm
