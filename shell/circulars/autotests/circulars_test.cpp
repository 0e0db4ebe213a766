// SPDX-License-Identifier: MIT
// Circulars between desktops on loopback addresses of this test process, over real sockets: an
// originator O and the stations A, B and C, each a messaging desktop with its circulars. The
// route dialog, passing on, absent and unreachable stations, the status dialog, the resend, and
// receipts that match nothing.
#include "shell/circulars/circulars.h"

#include "directory/addressbook/recordformat.h"
#include "directory/picker/recipientdialog.h"
#include "peer/initiator.h"
#include "peer/qt/peerclient.h"
#include "platform/atomicfile.h"
#include "shell/circulars/statusdialog.h"
#include "shell/messaging/autotests/testdesktop.h"
#include "shell/messaging/memoreceiver.h"
#include "shell/messaging/undelivereddialog.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <map>

using namespace dm;
using namespace dm::messaging::test;

namespace {

constexpr uint8_t R = memo::kReceiptReceived, P = memo::kReceiptPassedOn, A = memo::kReceiptAbsent,
                  F = memo::kReceiptFailed;

std::string cp(const char* utf8) { return cp949::fromUtf8(utf8); }

// Answers questions by their text (Yes/No questions default to No); remembers every text.
class Answers : public Prompter {
public:
    PromptAnswer ask(const Prompt& p) override {
        asked.push_back(p.text);
        auto it = answers.find(p.text);
        if (it != answers.end() && !it->second.empty()) {
            const PromptAnswer a = it->second.front();
            it->second.pop_front();
            return a;
        }
        return p.buttons == PromptButtons::YesNo ? PromptAnswer::No : PromptAnswer::Ok;
    }
    void on(const std::string& text, PromptAnswer a) { answers[text].push_back(a); }
    size_t count(const std::string& text) const { return size_t(std::count(asked.begin(), asked.end(), text)); }

    std::vector<std::string> asked;
    std::map<std::string, std::deque<PromptAnswer>> answers;
};

// A desktop of the test that also reads bodies left in their files (iconified memos).
class Desk : public TestDesktop {
public:
    using TestDesktop::TestDesktop;
    bool loadDeferredBody(memowindow::MemoWindow& w) override { return store.loadDeferredBody(w).ok(); }
};

struct StatusSeen {
    QString caption;
    std::vector<QStringList> rows;
    bool resendEnabled = false;
    bool memoOnTop = false;
};

class Station {
public:
    Station(int host, quint16 port, const char* owner, bool listening = true)
        : desk(host, port, owner, listening),
          circulars(desk, *desk.messaging, [this] { return desk.windows; }) {
        QObject::connect(&circulars, &dm::circulars::Circulars::receiptIgnored, &circulars,
                         [this](const QString& why) { ignored << why; });
        desk.answerDialog = [this](QDialog& dialog) { answer(dialog); };
    }

    std::string address() const { return desk.addressCp949(); }
    memo::RecipientState record() const { return {0, address(), desk.values.id, cp949::fromUtf8(desk.values.owner)}; }

    // The received circulars that arrived whole, oldest first.
    std::vector<memowindow::MemoWindow*> received() const {
        std::vector<memowindow::MemoWindow*> out;
        for (memowindow::MemoWindow* w : desk.windows)
            if (!w->isIncomplete() && w->memo().header.kindByte() == memo::ReceivedCircular) out.push_back(w);
        return out;
    }
    bool idle() const { return circulars.runningCount() == 0; }

    void answer(QDialog& dialog) {
        if (auto* picker = dynamic_cast<picker::RecipientDialog*>(&dialog)) {
            routeTitle = picker->windowTitle();
            picker->sourceList()->selectAll();
            picker->addSelected();
            picker->button(QStringLiteral("보내기(&S)"))->click();
        } else if (auto* undelivered = dynamic_cast<messaging::UndeliveredDialog*>(&dialog)) {
            for (int i = 0; i < undelivered->list()->count(); ++i) failureLines << undelivered->list()->item(i)->text();
            undelivered->okButton()->click();
        } else if (auto* status = dynamic_cast<dm::circulars::CircularStatusDialog*>(&dialog)) {
            StatusSeen seen;
            seen.caption = status->caption()->text();
            for (int i = 0; i < status->list()->topLevelItemCount(); ++i) {
                QStringList row;
                for (int c = 0; c < 4; ++c) row << status->list()->topLevelItem(i)->text(c);
                seen.rows.push_back(row);
            }
            seen.resendEnabled = status->resendButton()->isEnabled();
            for (memowindow::MemoWindow* w : desk.windows)
                if (w->windowFlags() & Qt::WindowStaysOnTopHint) seen.memoOnTop = true;
            statuses.push_back(seen);
            if (whileStatusOpen) whileStatusOpen(*status);
            if (resendInStatus && seen.resendEnabled) status->resendButton()->click();
            else status->closeButton()->click();
        } else {
            dialog.reject();
        }
    }

    Desk desk;
    dm::circulars::Circulars circulars;
    QStringList ignored;
    QStringList failureLines;
    QString routeTitle;
    std::vector<StatusSeen> statuses;
    bool resendInStatus = false;
    std::function<void(dm::circulars::CircularStatusDialog&)> whileStatusOpen;
};

std::vector<uint8_t> states(const memowindow::MemoWindow& w) {
    std::vector<uint8_t> out;
    for (const memo::RecipientState& r : w.memo().recipients) out.push_back(r.state);
    return out;
}

class CircularRoutes : public ::testing::Test {
protected:
    CircularRoutes() {
        app();
        QStringList addresses;
        for (int h = 2; h <= 6; ++h) addresses << dm::test::loopbackAddress(h);
        port = dm::test::freePort(addresses);
        o = std::make_unique<Station>(2, port, "오세영");
        a = std::make_unique<Station>(3, port, "가나");
        b = std::make_unique<Station>(4, port, "나다", !noDesktopAtB());
        c = std::make_unique<Station>(5, port, "다라");
    }

    // O's address book: `people`, which the route dialog lists in name order (A, B, C).
    void writeBook(const std::vector<const Station*>& people) {
        std::vector<abook::Record> records;
        for (const Station* p : people)
            records.push_back(abook::PersonRecord{cp949::fromUtf8(p->desk.values.owner), p->desk.values.id, "",
                                                  p->address(), {}});
        ASSERT_TRUE(writeFileAtomically(o->desk.dataRoot() / abook::kBookFileName, abook::encodeRecords(records)));
    }

    // O starts a circular of `text` along the book's people; returns the originator's copy.
    memowindow::MemoWindow& startAtO(const QString& text) {
        memowindow::MemoWindow& master = o->desk.newMemo(text);
        o->circulars.start(master);
        return master;
    }

    // Waits for the `n`th circular to arrive whole at `s`, and for its receipt to leave.
    memowindow::MemoWindow* arrival(Station& s, size_t n = 1) {
        if (!spinUntil([&] { return s.received().size() >= n && s.desk.messaging->receiver().arriving() == 0; }))
            return nullptr;
        return s.received()[n - 1];
    }

    // B's desktop is not running in the test of that name.
    static bool noDesktopAtB() {
        return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()).find("Unreachable") !=
               std::string::npos;
    }

    Answers answers;
    ScopedPrompter scope{answers};
    quint16 port = 0;
    std::unique_ptr<Station> o, a, b, c;
};

} // namespace

TEST_F(CircularRoutes, ARouteOfThreeVisitsEveryStationAndComesHomeWithEveryReceipt) {
    writeBook({a.get(), b.get(), c.get()});
    memowindow::MemoWindow& master = startAtO(QStringLiteral("회의는 3시입니다"));
    EXPECT_EQ(o->routeTitle, QStringLiteral("회람 대상 지정"));
    EXPECT_EQ(master.memo().header.kindByte(), memo::CircularMaster);
    EXPECT_EQ(master.memo().state.locked, 1);
    EXPECT_EQ(master.memo().sender.address, o->address());
    ASSERT_EQ(master.memo().recipients, (peer::Route{a->record(), b->record(), c->record()}));

    memowindow::MemoWindow* atA = arrival(*a);
    ASSERT_TRUE(atA);
    EXPECT_TRUE(atA->text().startsWith(QStringLiteral("[가나의 의견]")));
    EXPECT_EQ(atA->memo().sender.address, o->address()); // the originator, not the previous hop
    ASSERT_TRUE(spinUntil([&] { return states(master) == std::vector<uint8_t>{R, 0, 0}; }));
    EXPECT_EQ(states(*atA), (std::vector<uint8_t>{R, 0, 0})); // A marked itself

    // A passes it on unchanged: asked for a remark first. Yes leaves it with A to write in;
    // No sends it as it is.
    answers.on("회람에 대해 의견을 붙이시겠습니까?", PromptAnswer::Yes);
    a->circulars.passOn(*atA);
    EXPECT_TRUE(a->idle());
    EXPECT_EQ(states(*atA), (std::vector<uint8_t>{R, 0, 0}));
    a->circulars.passOn(*atA);
    EXPECT_EQ(answers.count("회람에 대해 의견을 붙이시겠습니까?"), 2u);
    memowindow::MemoWindow* atB = arrival(*b);
    ASSERT_TRUE(atB);
    EXPECT_EQ(atB->memo().sender.address, o->address());
    EXPECT_EQ(states(*atB), (std::vector<uint8_t>{R | P, R, 0})); // the route as A sent it, and B's mark

    // B writes a remark, so it is not asked; C is the last station and sends it home.
    atB->editor()->textCursor().insertText(QStringLiteral("확인했습니다"));
    b->circulars.passOn(*atB);
    EXPECT_EQ(answers.count("회람에 대해 의견을 붙이시겠습니까?"), 2u);
    memowindow::MemoWindow* atC = arrival(*c);
    ASSERT_TRUE(atC);
    EXPECT_TRUE(atC->text().contains(QStringLiteral("확인했습니다")));
    c->circulars.passOn(*atC);
    memowindow::MemoWindow* result = arrival(*o);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->text().startsWith(QStringLiteral("[회람 결과입니다.]")));
    // Everybody had it: the result has nowhere to go.
    ASSERT_TRUE(spinUntil([&] { return states(*result) == std::vector<uint8_t>{R | P, R | P, R | P}; }));
    o->circulars.passOn(*result);
    EXPECT_EQ(answers.count("더이상 보낼 대상이 없습니다."), 1u);
    EXPECT_TRUE(o->idle());

    // Every receipt reached the originator's copy: all received, all passed on (C's going home too).
    ASSERT_TRUE(spinUntil([&] { return states(master) == std::vector<uint8_t>{R | P, R | P, R | P}; }));
    EXPECT_TRUE(a->ignored.isEmpty() && b->ignored.isEmpty() && c->ignored.isEmpty());
    EXPECT_TRUE(spinUntil([&] { return a->idle() && b->idle() && c->idle() && o->idle(); }));

    // The marks reach the copy's file (after the pause, as any change does).
    ASSERT_TRUE(spinUntil([&] {
        return !master.path().empty() && !master.isModified() && o->desk.readFile(master.path()).recipients.size() == 3 &&
               o->desk.readFile(master.path()).recipients[2].state == (R | P);
    }));
    EXPECT_EQ(o->desk.readFile(master.path()).header.kind & 0xFF, memo::CircularMaster);

    // "회람 상태 조회" on the originator's copy: the memo stays on top while it is open.
    o->circulars.showStatus(master);
    ASSERT_EQ(o->statuses.size(), 1u);
    const StatusSeen& seen = o->statuses[0];
    EXPECT_EQ(seen.caption, QStringLiteral("내가 돌리는 회람입니다."));
    ASSERT_EQ(seen.rows.size(), 3u);
    EXPECT_EQ(seen.rows[0], (QStringList{QStringLiteral("가나(%1)").arg(a->desk.address), "예", "예", "있음"}));
    EXPECT_FALSE(seen.resendEnabled); // only on the circular result
    EXPECT_TRUE(seen.memoOnTop);
    EXPECT_FALSE(master.windowFlags() & Qt::WindowStaysOnTopHint);

    // At a station the caption names the originator.
    c->circulars.showStatus(*atC);
    ASSERT_EQ(c->statuses.size(), 1u);
    EXPECT_EQ(c->statuses[0].caption, QStringLiteral("오세영(%1)의 회람입니다.").arg(o->desk.address));
}

TEST_F(CircularRoutes, AnAbsentStationIsSkippedAndTheResendFromTheResultReachesIt) {
    writeBook({a.get(), b.get(), c.get()});
    b->desk.values.sleep = true;
    b->desk.values.sleepText = "휴가중입니다";
    answers.on("다음 사람에게 전달을 계속 하시겠습니까?", PromptAnswer::Yes);
    memowindow::MemoWindow& master = startAtO(QStringLiteral("휴가 일정"));
    memowindow::MemoWindow* atA = arrival(*a);
    ASSERT_TRUE(atA);
    a->circulars.passOn(*atA);

    // B declines: A is told with B's absence text, lists B, marks and reports B absent, and is
    // asked whether to go on; Yes takes the circular to C.
    memowindow::MemoWindow* atC = arrival(*c);
    ASSERT_TRUE(atC);
    EXPECT_EQ(answers.count("나다(" + b->address() + ")는 지금 부재중입니다.\n\n휴가중입니다"), 1u);
    EXPECT_EQ(a->failureLines, (QStringList{QStringLiteral("나다(%1) : 부재중").arg(b->desk.address)}));
    EXPECT_EQ(answers.count("다음 사람에게 전달을 계속 하시겠습니까?"), 1u);
    EXPECT_EQ(states(*atA), (std::vector<uint8_t>{R | P, A, 0}));
    EXPECT_EQ(states(*atC), (std::vector<uint8_t>{R | P, A, R}));
    c->circulars.passOn(*atC);
    memowindow::MemoWindow* result = arrival(*o);
    ASSERT_TRUE(result);
    ASSERT_TRUE(spinUntil([&] { return states(master) == std::vector<uint8_t>{R | P, A, R | P}; }));
    ASSERT_TRUE(spinUntil([&] { return states(*result) == std::vector<uint8_t>{R | P, A, R | P}; }));

    // On the result the status shows B absent and offers the resend; B is back by then.
    b->desk.values.sleep = false;
    o->resendInStatus = true;
    o->circulars.showStatus(*result);
    ASSERT_EQ(o->statuses.size(), 1u);
    EXPECT_EQ(o->statuses[0].caption, QStringLiteral("오세영(%1)의 회람입니다.").arg(o->desk.address));
    EXPECT_TRUE(o->statuses[0].resendEnabled);
    EXPECT_EQ(o->statuses[0].rows[1], (QStringList{QStringLiteral("나다(%1)").arg(b->desk.address), "아니오", "아니오",
                                                   "부재중"}));
    memowindow::MemoWindow* atB = arrival(*b);
    ASSERT_TRUE(atB);
    EXPECT_EQ(states(*atB), (std::vector<uint8_t>{R | P, R, R | P}));
    // B has nobody left to visit: home again, as a second result.
    b->circulars.passOn(*atB);
    ASSERT_TRUE(arrival(*o, 2));
    ASSERT_TRUE(spinUntil([&] { return states(master) == std::vector<uint8_t>{R | P, R | P, R | P}; }));
}

TEST_F(CircularRoutes, AnUnreachableFirstStationIsReportedAndTheOriginatorGoesOn) {
    // B has no desktop running: O's first hop fails after the retry question.
    ASSERT_FALSE(b->desk.listener.isListening());
    writeBook({b.get(), c.get()});
    answers.on("다음 사람에게 전달을 계속 하시겠습니까?", PromptAnswer::Yes);
    memowindow::MemoWindow& master = startAtO(QStringLiteral("점검"));
    memowindow::MemoWindow* atC = arrival(*c);
    ASSERT_TRUE(atC);
    EXPECT_EQ(answers.count("'나다(" + b->address() + ")'의 네트워크에 이상이 있거나 하여 연결이 안됩니다.\n\n재시도 하시겠습니까?"),
              1u);
    EXPECT_EQ(o->failureLines, (QStringList{QStringLiteral("나다(%1) : 연결 안됨").arg(b->desk.address)}));
    // The originator's copy is locked: going on asks for no remark.
    EXPECT_EQ(answers.count("회람에 대해 의견을 붙이시겠습니까?"), 0u);
    EXPECT_EQ(states(*atC), (std::vector<uint8_t>{F, R}));
    ASSERT_TRUE(spinUntil([&] { return states(master) == std::vector<uint8_t>{F, R}; }));
    o->circulars.showStatus(master);
    EXPECT_EQ(o->statuses.at(0).rows.at(0).at(3), QStringLiteral("없음"));
}

TEST_F(CircularRoutes, WithCheckPingAReceiptToASilentOriginatorIsDroppedAndNotMarked) {
    writeBook({a.get()});
    a->desk.values.checkPing = true;
    a->desk.pingAnswers = false;
    memowindow::MemoWindow& master = startAtO(QStringLiteral("핑"));
    memowindow::MemoWindow* atA = arrival(*a);
    ASSERT_TRUE(atA);
    ASSERT_TRUE(spinUntil([&] { return !a->desk.pinged.empty(); }));
    dm::test::spin(100);
    EXPECT_EQ(states(*atA), (std::vector<uint8_t>{0})); // no receipt, no mark of its own

    // Once the originator answers, the PassedOn receipt goes; Received never went.
    a->desk.pingAnswers = true;
    a->circulars.passOn(*atA);
    ASSERT_TRUE(spinUntil([&] { return states(master) == std::vector<uint8_t>{P}; }));
    ASSERT_TRUE(arrival(*o));
    dm::test::spin(100);
    EXPECT_EQ(states(master), (std::vector<uint8_t>{P}));
}

TEST_F(CircularRoutes, ReceiptsForOtherCircularsOrOtherAddressesChangeNothingAndAreLogged) {
    // O's copy of a circular whose route holds a host name; it is iconified, so its body was
    // left in the file when it was loaded.
    memowindow::MemoWindow& made = o->desk.newMemo(QStringLiteral("본문"));
    made.memo().header.kind = memo::CircularMaster;
    made.memo().header.iconified = 1;
    made.memo().sender = {o->address(), "o", cp("오세영"), ""};
    made.memo().recipients = {{0, "Station-A.example", "a", cp("가나")}, {0, a->address(), "a2", cp("가나")}};
    made.setModified(true);
    ASSERT_TRUE(o->desk.saveMemo(made));
    const std::filesystem::path file = made.path();
    const Guid id = made.memo().header.id;
    o->desk.closeMemo(made);
    o->desk.store.loadShownFolder(o->desk);
    ASSERT_EQ(o->desk.windows.size(), 1u);
    memowindow::MemoWindow& copy = *o->desk.windows[0];
    ASSERT_TRUE(copy.memo().bodyDeferred);

    const auto post = [&](uint32_t code, const Guid& guid, const std::string& address) {
        const qsizetype before = o->ignored.size();
        const std::vector<uint8_t> was = states(copy);
        a->desk.messaging->postReceipt(code, guid, o->address(), address);
        return spinUntil([&] { return o->ignored.size() > before || states(copy) != was; });
    };
    // Letter case counts: neither spelling marks the record of "Station-A.example".
    ASSERT_TRUE(post(22, id, "station-a.example"));
    ASSERT_TRUE(post(22, id, "STATION-A.EXAMPLE"));
    EXPECT_EQ(o->ignored.size(), 2);
    EXPECT_TRUE(o->ignored[0].contains("not on the route")) << o->ignored[0].toStdString();
    // A GUID this desktop holds no circular of.
    ASSERT_TRUE(post(22, Guid::create(), "Station-A.example"));
    EXPECT_TRUE(o->ignored[2].contains("no such circular")) << o->ignored[2].toStdString();
    EXPECT_EQ(states(copy), (std::vector<uint8_t>{0, 0}));
    EXPECT_FALSE(copy.isModified());

    // The exact address: marked, and the mark reaches the file although the memo is iconified.
    ASSERT_TRUE(post(25, id, "Station-A.example"));
    EXPECT_EQ(states(copy), (std::vector<uint8_t>{A, 0}));
    ASSERT_TRUE(spinUntil([&] { return !copy.isModified(); }));
    const memo::Memo saved = o->desk.readFile(file);
    EXPECT_EQ(saved.recipients.at(0).state, A);
    EXPECT_EQ(saved.recipients.at(1).state, 0);
    EXPECT_FALSE(saved.body.empty()); // the body went back into the file with it
}

TEST_F(CircularRoutes, TheStatusDialogFollowsReceiptsWhileItIsOpen) {
    memowindow::MemoWindow& master = o->desk.newMemo(QStringLiteral("본문"));
    master.memo().header.kind = memo::CircularMaster;
    master.memo().sender = {o->address(), "o", cp("오세영"), ""};
    master.memo().recipients = {a->record(), b->record()};
    QStringList seenAfterReceipt;
    o->whileStatusOpen = [&](dm::circulars::CircularStatusDialog& dialog) {
        a->desk.messaging->postReceipt(22, master.memo().header.id, o->address(), a->address());
        ASSERT_TRUE(spinUntil([&] { return dialog.list()->topLevelItem(0)->text(1) == QStringLiteral("예"); }));
        for (int c = 0; c < 4; ++c) seenAfterReceipt << dialog.list()->topLevelItem(0)->text(c);
    };
    o->circulars.showStatus(master);
    ASSERT_EQ(o->statuses.size(), 1u);
    EXPECT_EQ(o->statuses[0].rows[0].at(1), QStringLiteral("아니오")); // as it opened
    EXPECT_EQ(seenAfterReceipt, (QStringList{QStringLiteral("가나(%1)").arg(a->desk.address), "예", "아니오", "있음"}));
    EXPECT_EQ(states(master), (std::vector<uint8_t>{R, 0}));
}
