// SPDX-License-Identifier: MIT
// The memo window tests' host: a memo store in a temporary home, recording what the windows ask.
#pragma once

#include "memo/memofile.h"
#include "memo/memostore.h"
#include "shell/memowindow/memoalarm.h"
#include "shell/memowindow/memowindow.h"
#include "shell/settings/views.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace dm::memowindow {

// The program's side of a memo window: a memo store in a temporary home.
class TestHost : public MemoHost, public memo::MemoList {
public:
    explicit TestHost(const std::filesystem::path& home) : store(home) {
        store.prepare();
        values.id = "kim";
    }
    ~TestHost() override {
        for (MemoWindow* w : windows) delete w;
    }

    settings::MemoWindowView& windowSettings() override { return view; }
    bool layeredWindows() const override { return layered; }
    int colourDepth() const override { return depth; }
    bool saveMemo(MemoWindow& w) override {
        ++saves;
        return !failSaves && store.saveMemo(w).ok();
    }
    void memoCommand(MemoWindow&, MemoCommand c) override { commands.push_back(c); }
    bool loadDeferredBody(MemoWindow& w) override { return store.loadDeferredBody(w).ok(); }
    void alarmSound(bool play) override { sounds.push_back(play); }
    void openSoundSettings() override { ++soundSettings; }

    size_t count() const override { return windows.size(); }
    memo::OpenMemo& memoAt(size_t i) override { return *windows.at(i); }
    memo::OpenMemo& createMemo(memo::BodyKind kind) override {
        windows.push_back(new MemoWindow(kind, *this));
        if (clock) windows.back()->alarm().setClock(clock);
        return *windows.back();
    }
    void showLoadedMemo(memo::OpenMemo&, bool) override {}
    void closeMemo(memo::OpenMemo& m) override {
        std::erase(windows, static_cast<MemoWindow*>(&m));
        delete &m;
    }

    MemoWindow& newMemo() {
        auto* w = static_cast<MemoWindow*>(store.createMemo(*this, memo::BodyKind::Text));
        w->memoRead();
        w->placeAt({100, 100, 300, 200});
        w->show();
        return *w;
    }
    memo::Memo readBack(const MemoWindow& w) {
        memo::Memo m;
        EXPECT_TRUE(memo::readMemoFile(w.path(), memo::BodyKind::Text, {}, false, m).ok());
        return m;
    }

    memo::MemoStore store;
    settings::Settings values;
    settings::MemoWindowView view{values};
    std::vector<MemoWindow*> windows;
    std::vector<MemoCommand> commands;
    bool layered = true;
    int depth = 32;
    bool failSaves = false;
    int saves = 0;
    std::vector<bool> sounds; // the alarm sound turned on (true) and off
    int soundSettings = 0;
    alarm::AlarmChecker::Clock clock; // given to the alarm of every memo made from now on
};

} // namespace dm::memowindow
