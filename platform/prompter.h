// SPDX-License-Identifier: MIT
// Every message box and question of the product goes through one prompter service, so that
// the desktop shows real dialogs and tests can answer and record them.
#pragma once

#include "platform/prompter_export.h"

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dm {

enum class PromptIcon { None, Information, Warning, Question, Stop };
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class PromptAnswer { Ok, Cancel, Yes, No, Retry };

struct Prompt {
    Prompt(std::string text = {}, std::string caption = {}, PromptIcon icon = PromptIcon::Information,
           PromptButtons buttons = PromptButtons::Ok)
        : text(std::move(text)), caption(std::move(caption)), icon(icon), buttons(buttons) {}

    std::string text;    // UTF-8, exactly as the product words it
    std::string caption; // empty: the program's name
    PromptIcon icon = PromptIcon::Information;
    PromptButtons buttons = PromptButtons::Ok;
    // The button that Enter presses; empty: the first.
    std::optional<PromptAnswer> defaultAnswer;
};

class PROMPTER_EXPORT Prompter {
public:
    virtual ~Prompter() = default;
    virtual PromptAnswer ask(const Prompt& prompt) = 0;
};

// The process-wide prompter. Until one is installed, prompts are answered by a ScriptedPrompter
// that answers every question with its first button (so plain tools never block).
PROMPTER_EXPORT Prompter& prompter();
// Installs `p` (not owned; nullptr restores the default) and returns the previous one.
PROMPTER_EXPORT Prompter* setPrompter(Prompter* p);

// Shortcuts for the common forms.
PROMPTER_EXPORT void showMessage(const std::string& text, PromptIcon icon = PromptIcon::Information);
PROMPTER_EXPORT void showError(const std::string& text); // stop icon
PROMPTER_EXPORT bool askYesNo(const std::string& text, const std::string& caption = {});

// Records every prompt and answers from a queue; an empty queue answers with the first button.
class PROMPTER_EXPORT ScriptedPrompter : public Prompter {
public:
    PromptAnswer ask(const Prompt& prompt) override;
    void queueAnswer(PromptAnswer a) { m_answers.push_back(a); }

    const std::vector<Prompt>& prompts() const { return m_prompts; }
    std::vector<std::string> texts() const;
    void clear() { m_prompts.clear(); m_answers.clear(); }

private:
    std::deque<PromptAnswer> m_answers;
    std::vector<Prompt> m_prompts;
};

// Installs a prompter for the life of a scope (tests).
class ScopedPrompter {
public:
    explicit ScopedPrompter(Prompter& p) : m_previous(setPrompter(&p)) {}
    ~ScopedPrompter() { setPrompter(m_previous); }
    ScopedPrompter(const ScopedPrompter&) = delete;
    ScopedPrompter& operator=(const ScopedPrompter&) = delete;

private:
    Prompter* m_previous;
};

} // namespace dm
