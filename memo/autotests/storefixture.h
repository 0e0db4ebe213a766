// SPDX-License-Identifier: MIT
// A memo store in a fresh app home and a window-less memo list. The store shows nothing: a
// scripted prompter is installed to prove that no test of it ever reaches one.
#pragma once

#include "memo/memostore.h"
#include "platform/atomicfile.h"
#include "platform/prompter.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

namespace dm::memo::test {

class StoreFixture : public ::testing::Test {
protected:
    StoreFixture() : scope(prompter), store(home.path()) { EXPECT_TRUE(store.prepare()); }
    void TearDown() override { EXPECT_TRUE(prompter.prompts().empty()) << "the memo store showed a message"; }

    // Saves a new memo with `body` into `folder` and returns its path; the memo stays open
    // when `keepOpen`.
    std::filesystem::path saveNew(std::string_view folder, BodyKind kind, std::string body, bool keepOpen = false) {
        OpenMemo* memo = store.createMemo(list, kind);
        EXPECT_NE(memo, nullptr);
        memo->memo().body = std::move(body);
        EXPECT_TRUE(store.saveMemo(*memo, folder));
        std::filesystem::path path = memo->path();
        if (!keepOpen) list.closeMemo(*memo);
        return path;
    }

    static Memo readBack(const std::filesystem::path& path) {
        std::string bytes;
        EXPECT_TRUE(readWholeFile(path, bytes)) << path;
        Memo m;
        ReadResult r = parseMemo(bytes, {}, m);
        EXPECT_TRUE(r.ok()) << r.problem;
        return m;
    }

    std::vector<std::string> bodiesInList() {
        std::vector<std::string> out;
        for (size_t i = 0; i < list.count(); ++i) out.push_back(list.memoAt(i).memo().body);
        return out;
    }

    dm::test::TempDir home;
    ScriptedPrompter prompter;
    ScopedPrompter scope;
    MemoStore store;
    SimpleMemoList list;
};

} // namespace dm::memo::test
