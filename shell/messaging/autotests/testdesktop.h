// SPDX-License-Identifier: MIT
// A desktop for the messaging tests: memo windows in a memo store of its own (a temporary app
// home), its settings, a memo listener on a loopback address of this test process and the
// messaging object; what it plays, tells and is asked is recorded. Several of them in one
// process talk to each other over real sockets.
#pragma once

#include "memo/memofile.h"
#include "memo/memostore.h"
#include "peer/qt/memolistener.h"
#include "platform/cp949.h"
#include "shell/memowindow/memowindow.h"
#include "shell/memowindow/storemessages.h"
#include "shell/messaging/desk.h"
#include "shell/messaging/messaging.h"
#include "shell/settings/settings.h"
#include "shell/settings/views.h"
#include "testsupport/application.h"
#include "testsupport/eventloop.h"
#include "testsupport/loopback.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dm::messaging::test {

// Every desktop in the process shares the one application object that the test support provides.
inline QApplication& app() { return dm::test::application(); }

using dm::test::spin;
// Messages between desktops on loopback take milliseconds; 20 s is for a machine under load.
inline bool spinUntil(const std::function<bool()>& done, int ms = 20000) { return dm::test::spinUntil(done, ms); }

// One object plays three roles: the host of its memo windows, the memo list its store fills, and
// the desk that Messaging calls back into. Public members are state that tests set or inspect.
class TestDesktop : public memowindow::MemoHost, public memo::MemoList, public MessagingDesk {
public:
    // `host` picks the loopback address 127.X.Y.host of this process; `port` is shared.
    TestDesktop(int host, quint16 port, const char* ownerUtf8, bool listening = true)
        : address(dm::test::loopbackAddress(host)), port(port), store(home.path()), m_desk(values),
          listener(m_desk) {
        // The store is prepared before the listener opens and before Messaging is made.
        store.prepare();
        values.owner = ownerUtf8;
        // Each desktop gets its own id from its host number: host 3 gives "id3".
        values.id = "id" + std::to_string(host);
        // Tests may change these values later, because values is public.
        values.checkPing = false;
        values.notifyUnsend = false;
        values.sound = true;
        // A desktop built with listening false cannot be reached until a test calls listen().
        if (listening) listen();
        NetworkContext network;
        network.available = true;
        network.ownAddress = address;
        network.port = port;
        // The fake ping records the address it was asked about. It answers with pingAnswers as it
        // stood at the call, and it answers on the next turn of the event loop, so a test must
        // spin before the callback runs.
        network.ping = [this](const std::string& a, std::function<void(bool)> done) {
            pinged.push_back(a);
            const bool answered = pingAnswers;
            QTimer::singleShot(0, [done, answered] { done(answered); });
        };
        // Messaging is made last, once the listener and the network context exist.
        messaging = std::make_unique<Messaging>(*this, &listener, network, home.path());
    }
    ~TestDesktop() override {
        // Messaging goes first, while the windows and the listener it was given still exist. The
        // remaining windows are deleted after it.
        messaging.reset();
        for (memowindow::MemoWindow* w : windows) delete w;
    }

    // Desktops share the port and differ by address, so several desktops can listen in one
    // process.
    bool listen() { return listener.open(address, port); }
    // The address holds only digits and dots, so its UTF-8 bytes are also its CP949 bytes.
    std::string addressCp949() const { return address.toStdString(); }
    std::filesystem::path dataRoot() const override { return home.path() / "DeskTop"; }
    // The memo files of the data root.
    std::vector<std::filesystem::path> memoFiles() const {
        std::vector<std::filesystem::path> out;
        // This is not recursive, and the order of entries is unspecified. The extension match is
        // case-sensitive.
        for (const auto& e : std::filesystem::directory_iterator(dataRoot()))
            if (e.path().extension() == ".DRD") out.push_back(e.path());
        return out;
    }
    memo::Memo readFile(const std::filesystem::path& file) const {
        std::string bytes;
        memo::Memo m;
        // A failed read or parse is a non-fatal test failure, and the memo is still returned.
        EXPECT_TRUE(memo::readMemoFileBytes(file, bytes).ok());
        EXPECT_TRUE(memo::parseMemo(bytes, {}, m).ok());
        return m;
    }
    memowindow::MemoWindow& newMemo(const QString& text) {
        memowindow::MemoWindow* w = newTextMemo();
        w->setText(text);
        return *w;
    }

    // ---- memo::MemoList
    size_t count() const override { return windows.size(); }
    // at() throws when i is out of range.
    memo::OpenMemo& memoAt(size_t i) override { return *windows.at(i); }
    memo::OpenMemo& createMemo(memo::BodyKind kind) override {
        // The vector owns the window through a raw pointer. closeMemo or the destructor deletes
        // it.
        windows.push_back(new memowindow::MemoWindow(kind, *this));
        return *windows.back();
    }
    void showLoadedMemo(memo::OpenMemo&, bool) override {}
    void closeMemo(memo::OpenMemo& m) override {
        // The cast holds because createMemo makes only MemoWindows.
        std::erase(windows, static_cast<memowindow::MemoWindow*>(&m));
        delete &m;
    }

    // ---- memowindow::MemoHost
    settings::MemoWindowView& windowSettings() override { return windowView; }
    std::string ownAddress() const override { return addressCp949(); }
    // As the program's memo desk: a failed save is told, a kept memo's is not.
    bool saveMemo(memowindow::MemoWindow& w) override {
        // An incomplete memo counts as saved and is not written.
        if (w.isIncomplete()) return true;
        return memowindow::reportStoreStatus(store.saveMemo(w));
    }
    bool keepMemo(memowindow::MemoWindow& w) override { return w.isIncomplete() || store.saveMemo(w).ok(); }
    void memoCommand(memowindow::MemoWindow& w, memowindow::MemoCommand c) override { messaging->memoCommand(w, c); }

    // ---- MessagingDesk
    const settings::Settings& settings() const override { return values; }
    void setAddressSource(int use) override { values.useAddress1 = uint32_t(use); }
    memowindow::MemoWindow* createArrivingMemo(memo::BodyKind kind) override {
        if (full) return nullptr;
        // The store calls back createMemo on this list, so the new window joins windows.
        return static_cast<memowindow::MemoWindow*>(store.createMemo(*this, kind));
    }
    // This forwards to the MemoList overload, which erases the window and deletes it.
    void closeMemo(memowindow::MemoWindow& w) override { closeMemo(static_cast<memo::OpenMemo&>(w)); }
    void showArrivedMemo(memowindow::MemoWindow& w) override {
        // A memo with zero width or height gets a fixed place.
        if (w.memo().header.width == 0 || w.memo().header.height == 0) w.placeAt({100, 100, 300, 200});
        w.show();
    }
    memowindow::MemoWindow* newTextMemo() override {
        auto* w = static_cast<memowindow::MemoWindow*>(store.createMemo(*this, memo::BodyKind::Text));
        if (!w) return nullptr;
        w->memoRead();
        w->placeAt({50, 50, 300, 200});
        w->show();
        return w;
    }
    void discardMemo(memowindow::MemoWindow& w) override {
        ++discarded;
        std::error_code ec;
        // The error_code overload keeps a missing file from throwing. A memo without a path is
        // only closed.
        if (!w.path().empty()) std::filesystem::remove(w.path(), ec);
        closeMemo(w);
    }
    void memoArrived(memowindow::MemoWindow&) override { ++arrivalSounds; }
    void notify(const QString& text) override { notices.push_back(text); }
    bool directoryBusy() const override { return directoryRequest; }
    // No event loop is run. answerDialog may set the result; without it the dialog is accepted.
    int runDialog(QDialog& dialog) override {
        dialogTitles.push_back(dialog.windowTitle());
        if (answerDialog) answerDialog(dialog);
        else dialog.accept();
        return dialog.result();
    }

    QString address;
    quint16 port;
    dm::test::TempDir home;
    settings::Settings values;
    // This is bound to values, which is constructed just before it.
    settings::MemoWindowView windowView{values};
    memo::MemoStore store;
    std::vector<memowindow::MemoWindow*> windows;

    bool full = false;
    bool directoryRequest = false;
    bool pingAnswers = true;
    std::vector<std::string> pinged;
    int arrivalSounds = 0;
    int discarded = 0;
    std::vector<QString> notices;
    std::vector<QString> dialogTitles;
    std::function<void(QDialog&)> answerDialog;

private:
    // The listener's absence questions are answered from the live settings: sleep, and sleepText
    // converted to CP949.
    struct Desk : peer::DeskState {
        explicit Desk(const settings::Settings& s) : s(s) {}
        const settings::Settings& s;
        bool absent() const override { return s.sleep; }
        std::string absenceText() const override { return cp949::fromUtf8(s.sleepText); }
    };
    // This is declared before listener, which takes a reference to it when constructed.
    Desk m_desk;

public:
    peer::qt::MemoListener listener;
    std::unique_ptr<Messaging> messaging;
};

} // namespace dm::messaging::test
