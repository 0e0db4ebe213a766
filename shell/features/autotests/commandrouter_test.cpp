// SPDX-License-Identifier: MIT
// The command router: each command has one handler, an unknown one answers as not yet
// available, and a closed router carries out nothing.
#include "platform/prompter.h"
#include "shell/features/commandrouter.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {
using dm::app::Command;
using dm::app::CommandRouter;

TEST(CommandRouter, RegisteredCommandsRunTheirHandlerAndOthersSayTheyAreNotAvailable) {
    // The scoped prompter records showMessage texts instead of displaying them, so the test can
    // count them.
    dm::ScriptedPrompter prompter;
    dm::ScopedPrompter scope(prompter);
    CommandRouter router;
    int newMemos = 0, exits = 0;
    router.handle(Command::NewTextMemo, [&] { ++newMemos; });
    router.handle(Command::Exit, [&] { ++exits; });
    EXPECT_TRUE(router.handles(Command::Exit));
    EXPECT_FALSE(router.handles(Command::OpenChat));

    router.execute(Command::NewTextMemo);
    router.execute(Command::NewTextMemo);
    router.execute(Command::Exit);
    EXPECT_EQ(newMemos, 2);
    EXPECT_EQ(exits, 1);
    // Registered commands run without any message.
    EXPECT_TRUE(prompter.prompts().empty());

    router.execute(Command::OpenChat);
    router.execute(Command::Help);
    // Each execute of an unregistered command adds the message once, so two calls give two
    // identical texts.
    EXPECT_EQ(prompter.texts(), std::vector<std::string>(2, "아직 사용할 수 없는 기능입니다."));
}

TEST(CommandRouter, ASecondHandlerForACommandIsRefused) {
    CommandRouter router;
    int first = 0;
    router.handle(Command::Settings, [&] { ++first; });
    // A duplicate registration throws for both kinds of command, and the refused handler is
    // dropped.
    EXPECT_THROW(router.handle(Command::Settings, [] {}), std::logic_error);
    router.handle(dm::memowindow::MemoCommand::Send, [](dm::memowindow::MemoWindow&) {});
    EXPECT_THROW(router.handle(dm::memowindow::MemoCommand::Send, [](dm::memowindow::MemoWindow&) {}),
                 std::logic_error);
    router.execute(Command::Settings);
    // The first handler still runs, exactly once.
    EXPECT_EQ(first, 1) << "the first handler stays";
}

TEST(CommandRouter, AClosedRouterCarriesOutNothingAndSaysNothing) {
    dm::ScriptedPrompter prompter;
    dm::ScopedPrompter scope(prompter);
    CommandRouter router;
    int runs = 0;
    router.handle(Command::NewTextMemo, [&] { ++runs; });
    // Closing happens after registration, so the handler exists but is never run.
    router.close();
    EXPECT_TRUE(router.closed());
    router.execute(Command::NewTextMemo);
    // Even an unregistered command stays silent once the router is closed, because closing is
    // checked before lookup.
    router.execute(Command::OpenChat);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(prompter.prompts().empty());
}

} // namespace
