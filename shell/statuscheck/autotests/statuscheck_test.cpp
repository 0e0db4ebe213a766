// SPDX-License-Identifier: MIT
// The status check window against desktops on loopback addresses of this test process: real
// memo listeners (present, absent), small peers that answer other codes or stay silent, an
// address where nothing listens, and one whose ping gets no answer. The ping is scripted except
// in the test that pings loopback for real.
#include "shell/statuscheck/statuscheckdialog.h"
#include "shell/statuscheck/statuscheckfeature.h"

#include "directory/abookui/messages.h"
#include "directory/addressbook/bookfolder.h"
#include "directory/addressbook/recordformat.h"
#include "netcomp/address.h"
#include "peer/qt/memolistener.h"
#include "platform/cp949.h"
#include "platform/le.h"
#include "platform/prompter.h"
#include "shell/features/commandrouter.h"
#include "shell/settings/settings.h"
#include "testsupport/application.h"
#include "testsupport/eventloop.h"
#include "testsupport/loopback.h"
#include "testsupport/tempdir.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <set>

namespace {

using namespace dm;
using statuscheck::StatusCheckDialog;

// The limit spinUntil waits for a run to end or a socket to close.
constexpr int kWaitMs = 30000; // for a machine under load; runs end long before

// A desk whose absent() follows `away`, so one class serves both the present and the absent
// listener.
struct Desk : peer::DeskState {
    bool away = false;
    bool absent() const override { return away; }
    std::string absenceText() const override { return "away"; }
};

// A desktop that answers a status query with `answer` (0: stays silent), counting connections.
class CodePeer : public QObject {
public:
    // `listening` is false when binding to the address and the shared port failed. Each test
    // asserts it.
    CodePeer(const QString& address, quint16 port, uint32_t answer) : m_answer(answer) {
        listening = m_server.listen(QHostAddress(address), port);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // The loop drains every pending socket, since one newConnection signal can stand for
            // several connections.
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                // `accepted` counts every connection ever made. `open` counts those not yet
                // disconnected, which shows whether the dialog closed its queries.
                ++accepted;
                ++open;
                connect(s, &QTcpSocket::disconnected, this, [this, s] {
                    --open;
                    // deleteLater, because the socket is still inside its own signal.
                    s->deleteLater();
                });
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    // Waits for a whole 4-byte code. With answer 0 nothing is read or written, so
                    // the query stays open until the dialog closes it.
                    if (s->bytesAvailable() < 4 || m_answer == 0) return;
                    char code[4];
                    s->read(code, 4);
                    // Only a request whose little-endian code is 50 gets a reply. The test expects
                    // answer 7 to show "알수없음" and answer 53 to show "화면보호중".
                    if (le::getU32(code) != 50) return;
                    le::putU32(code, m_answer);
                    s->write(code, 4);
                });
            }
        });
    }
    bool listening = false;
    int accepted = 0;
    int open = 0;

private:
    QTcpServer m_server;
    uint32_t m_answer;
};

struct Person {
    const char* name;
    int host;
};

// Pings answered from a script: the addresses in `off` get no answer, every other one answers
// in `ms` on the next turn of the event loop. What was pinged is recorded.
struct ScriptedPing {
    std::set<std::string> off;
    int ms = 3;
    std::vector<std::string> pinged;
    // The address is recorded at once, but the result arrives on a later turn of the event loop,
    // as a real ping would. Because the probe is the timer's context, the reply is dropped if the
    // probe is gone. An address in `off` gets −1; any other gets `ms`, shown as "3msec".
    statuscheck::Pinger pinger() {
        return [this](QObject& probe, const std::string& address, std::function<void(int)> done) {
            pinged.push_back(address);
            const int result = off.count(address) ? -1 : ms;
            QTimer::singleShot(0, &probe, [done, result] { done(result); });
        };
    }
};

class StatusCheckWindow : public ::testing::Test {
protected:
    // Hosts 1 to 70 cover every address the tests use (up to 59). freePort gives one port free on
    // all of them, so every peer and the dialog share it.
    void SetUp() override {
        test::application();
        QStringList addresses;
        for (int h = 1; h <= 70; ++h) addresses << test::loopbackAddress(h);
        port = test::freePort(addresses);
        ASSERT_NE(port, 0);
    }

    std::vector<peer::StatusRow> rowsFor(const std::vector<Person>& people) {
        std::vector<peer::StatusRow> rows;
        for (const Person& p : people) {
            peer::StatusRow r;
            r.name = cp949::fromUtf8(p.name);
            r.id = "id" + std::to_string(p.host);
            r.address = address(p.host);
            r.email = r.id + "@example.com";
            rows.push_back(r);
        }
        return rows;
    }
    std::unique_ptr<StatusCheckDialog> window(const std::vector<Person>& people, statuscheck::Pinger ping) {
        return window(rowsFor(people), std::move(ping));
    }
    // The dialog's own address is host 1, which no peer uses. The dialog is shown before it is
    // returned.
    std::unique_ptr<StatusCheckDialog> window(std::vector<peer::StatusRow> rows, statuscheck::Pinger ping) {
        statuscheck::ProbeNetwork network;
        network.ownAddress = test::loopbackAddress(1);
        network.port = port;
        network.ping = std::move(ping);
        auto dialog = std::make_unique<StatusCheckDialog>(std::move(rows), network);
        dialog->show();
        return dialog;
    }
    static std::string address(int host) { return test::loopbackAddress(host).toStdString(); }
    static QString cell(StatusCheckDialog& d, int row, int column) {
        return d.list()->topLevelItem(row)->text(column);
    }
    // A missing button fails the test and returns null.
    static QPushButton* button(StatusCheckDialog& d, const char* text) {
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8(text)) return b;
        ADD_FAILURE() << "no button " << text;
        return nullptr;
    }
    // Order: "전체 확인", "선택 확인", "확인에서 삭제", "닫기", "취소".
    static std::vector<bool> enabling(StatusCheckDialog& d) {
        std::vector<bool> out;
        for (const char* t : {"전체 확인", "선택 확인", "확인에서 삭제", "닫기", "취소"})
            out.push_back(button(d, t)->isEnabled());
        return out;
    }

    quint16 port = 0;
};

// Every status a desktop can show, in one run, with the record written to a file.
TEST_F(StatusCheckWindow, ListsEachKindOfDesktopAndRecordsTheRun) {
    // Host 2 is present, host 3 is absent, host 4 has no listener, host 5 answers 7, host 6
    // answers 53, host 7 stays silent, and host 8 answers 52 but is off for the ping.
    Desk presentDesk, absentDesk;
    absentDesk.away = true;
    peer::qt::MemoListener present(presentDesk), absent(absentDesk);
    ASSERT_TRUE(present.open(test::loopbackAddress(2), port));
    ASSERT_TRUE(absent.open(test::loopbackAddress(3), port));
    CodePeer odd(test::loopbackAddress(5), port, 7), saver(test::loopbackAddress(6), port, 53),
        silent(test::loopbackAddress(7), port, 0), switchedOff(test::loopbackAddress(8), port, 52);
    ASSERT_TRUE(odd.listening && saver.listening && silent.listening && switchedOff.listening);
    ScriptedPing ping;
    ping.off = {address(8)};

    auto d = window({{"있는이", 2}, {"부재자", 3}, {"안켠이", 4}, {"이상한이", 5}, {"보호중", 6}, {"조용한이", 7},
                     {"꺼진이", 8}},
                    ping.pinger());
    test::TempDir dir;
    QString suggested;
    // Records the name the dialog suggests and answers with a file in the temporary folder.
    d->setFileChooser([&](const QString& s) {
        suggested = s;
        return QString::fromStdString((dir / "record.txt").string());
    });
    // Turns on the record file, so the chooser above is asked when the run starts.
    d->findChild<QCheckBox*>()->setChecked(true);
    // Before a run nothing is selected, so only "전체 확인" and "닫기" are enabled.
    EXPECT_EQ(enabling(*d), (std::vector<bool>{true, false, false, true, false}));

    button(*d, "전체 확인")->click();
    EXPECT_TRUE(d->running());
    // During a run only "취소" is enabled.
    EXPECT_EQ(enabling(*d), (std::vector<bool>{false, false, false, false, true}));
    EXPECT_TRUE(suggested.endsWith(QStringLiteral("수신인상태.txt")));
    ASSERT_TRUE(test::spinUntil([&] { return !d->running(); }, kWaitMs));

    // Hosts 4 and 7 both show "사용안함": one has nothing listening, the other never answers. Host 8
    // gets no ping answer and shows "oo".
    const char* expected[][2] = {{"있음", "3msec"},     {"부재중", "3msec"},   {"사용안함", "3msec"}, {"알수없음", "3msec"},
                                 {"화면보호중", "3msec"}, {"사용안함", "3msec"}, {"꺼져있음", "oo"}};
    for (int r = 0; r < 7; ++r) {
        EXPECT_EQ(cell(*d, r, 1).toStdString(), expected[r][0]) << r;
        EXPECT_EQ(cell(*d, r, 5).toStdString(), expected[r][1]) << r;
    }
    // Host 8 failed the ping, so no TCP connection was tried. The silent host got exactly one
    // connection, and the dialog closed it.
    EXPECT_EQ(switchedOff.accepted, 0) << "no connection to a desktop that does not answer the ping";
    EXPECT_EQ(silent.accepted, 1);
    EXPECT_TRUE(test::spinUntil([&] { return silent.open == 0; }, kWaitMs)) << "the silent query was closed";
    EXPECT_EQ(enabling(*d), (std::vector<bool>{true, true, true, true, false}));

    std::ifstream in(dir / "record.txt", std::ios::binary);
    const std::string record((std::istreambuf_iterator<char>(in)), {});
    // The time after "일시 : " varies, so only this head and the table at the end are compared.
    const std::string head = cp949::fromUtf8("\r\n\r\n" + std::string(84, '=') + "\r\n수신인 상태 확인 기록\r\n일시 : ");
    ASSERT_EQ(record.compare(0, head.size(), head), 0);
    // Columns are separated by ", ", lines end in CRLF, and the text is CP949.
    const std::string lines =
        cp949::fromUtf8("이름,상태,ID,IP 주소,EMail,반응시간\r\n"
                        "있는이, 있음, id2, " + address(2) + ", id2@example.com, 3msec\r\n"
                        "부재자, 부재중, id3, " + address(3) + ", id3@example.com, 3msec\r\n"
                        "안켠이, 사용안함, id4, " + address(4) + ", id4@example.com, 3msec\r\n"
                        "이상한이, 알수없음, id5, " + address(5) + ", id5@example.com, 3msec\r\n"
                        "보호중, 화면보호중, id6, " + address(6) + ", id6@example.com, 3msec\r\n"
                        "조용한이, 사용안함, id7, " + address(7) + ", id7@example.com, 3msec\r\n"
                        "꺼진이, 꺼져있음, id8, " + address(8) + ", id8@example.com, oo\r\n");
    ASSERT_GE(record.size(), lines.size());
    EXPECT_EQ(record.substr(record.size() - lines.size()), lines);

    // A second run appends a second record to the same file.
    button(*d, "전체 확인")->click();
    ASSERT_TRUE(test::spinUntil([&] { return !d->running(); }, kWaitMs));
    std::ifstream again(dir / "record.txt", std::ios::binary);
    const std::string both((std::istreambuf_iterator<char>(again)), {});
    // The first record must survive unchanged as the prefix, and the appended part has the same
    // head and table.
    EXPECT_EQ(both.compare(0, record.size(), record), 0);
    const std::string second = both.substr(record.size());
    EXPECT_EQ(second.compare(0, head.size(), head), 0);
    ASSERT_GE(second.size(), lines.size());
    EXPECT_EQ(second.substr(second.size() - lines.size()), lines);
}

// Fifty colleagues: the window keeps answering while they are checked (a timer of the window's
// thread fires again and again during the run), and every row gets its status.
TEST_F(StatusCheckWindow, FiftyDesktopsWhileTheWindowKeepsAnswering) {
    // Hosts 10 to 59: i % 3 == 0 runs a memo listener, i % 3 == 1 a silent peer, and i % 3 == 2
    // nothing. That is why only the first kind shows "있음".
    Desk desk;
    std::vector<std::unique_ptr<peer::qt::MemoListener>> listeners;
    std::vector<std::unique_ptr<CodePeer>> silent;
    std::vector<Person> people;
    std::vector<std::string> names;
    for (int i = 0; i < 50; ++i) {
        const int host = 10 + i;
        if (i % 3 == 0) {
            listeners.push_back(std::make_unique<peer::qt::MemoListener>(desk));
            ASSERT_TRUE(listeners.back()->open(test::loopbackAddress(host), port));
        } else if (i % 3 == 1) {
            silent.push_back(std::make_unique<CodePeer>(test::loopbackAddress(host), port, 0));
            ASSERT_TRUE(silent.back()->listening);
        }
        names.push_back("사람" + std::to_string(i));
    }
    // Pointers are taken only after `names` has stopped growing, since a push_back could move the
    // strings and leave c_str() dangling.
    for (int i = 0; i < 50; ++i) people.push_back({names[size_t(i)].c_str(), 10 + i});
    ScriptedPing ping;
    auto d = window(people, ping.pinger());

    // Every 20 ms the timer counts the rows whose status is no longer "-". Ticks during the run
    // prove the window's thread keeps serving events.
    int ticks = 0, rowsAtFirstTick = -1, rowsAtLastTick = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        if (!d->running()) return;
        int done = 0;
        for (int r = 0; r < 50; ++r) done += cell(*d, r, 1) != QStringLiteral("-");
        if (rowsAtFirstTick < 0) rowsAtFirstTick = done;
        rowsAtLastTick = done;
        ++ticks;
    });
    beat.start(20);
    button(*d, "전체 확인")->click();
    // A longer limit, because fifty desktops are checked.
    ASSERT_TRUE(test::spinUntil([&] { return !d->running(); }, 120000));
    beat.stop();

    EXPECT_GE(ticks, 3);
    EXPECT_LT(rowsAtFirstTick, 50) << "the timer fired before the run was over";
    EXPECT_GT(rowsAtLastTick, rowsAtFirstTick) << "and again while rows were being checked";
    // Each row was pinged exactly once.
    EXPECT_EQ(ping.pinged.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(cell(*d, i, 1).toStdString(), i % 3 == 0 ? "있음" : "사용안함") << i;
}

// "취소" ends the run at once: the open queries are closed, rows not reached keep "-", and
// nothing more is tried.
TEST_F(StatusCheckWindow, CancelStopsAtOnce) {
    // Ten silent peers, so every query hangs until it is cancelled.
    std::vector<std::unique_ptr<CodePeer>> silent;
    std::vector<Person> people;
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i) {
        silent.push_back(std::make_unique<CodePeer>(test::loopbackAddress(10 + i), port, 0));
        names.push_back("n" + std::to_string(i));
    }
    for (int i = 0; i < 10; ++i) people.push_back({names[size_t(i)].c_str(), 10 + i});
    ScriptedPing ping;
    auto d = window(people, ping.pinger());
    const auto accepted = [&] {
        int n = 0;
        for (auto& s : silent) n += s->accepted;
        return n;
    };
    const auto openNow = [&] {
        int n = 0;
        for (auto& s : silent) n += s->open;
        return n;
    };
    button(*d, "전체 확인")->click();
    // Waits until queries are actually under way before cancelling.
    ASSERT_TRUE(test::spinUntil([&] { return accepted() >= 2; }, kWaitMs));

    button(*d, "취소")->click();
    // The run ends inside the click itself, with no event loop turn in between.
    EXPECT_FALSE(d->running());
    EXPECT_EQ(enabling(*d), (std::vector<bool>{true, true, true, true, false}));
    // The silent peers never answered, so no row was finished.
    for (int r = 0; r < 10; ++r) EXPECT_EQ(cell(*d, r, 1).toStdString(), "-") << r;
    EXPECT_TRUE(test::spinUntil([&] { return openNow() == 0; }, kWaitMs)) << "the queries under way were closed";
    const int triedBefore = accepted();
    const size_t pingedBefore = ping.pinged.size();
    // Counters and pings unchanged after this wait show that nothing was started after the cancel.
    test::spin(1500); // longer than a query may take
    EXPECT_EQ(accepted(), triedBefore);
    EXPECT_EQ(ping.pinged.size(), pingedBefore);
    for (int r = 0; r < 10; ++r) EXPECT_EQ(cell(*d, r, 1).toStdString(), "-") << r;

    // The close box during a run stops it the same way and closes the window.
    button(*d, "전체 확인")->click();
    ASSERT_TRUE(test::spinUntil([&] { return openNow() >= 1; }, kWaitMs));
    d->close();
    EXPECT_FALSE(d->running());
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(test::spinUntil([&] { return openNow() == 0; }, kWaitMs));
}

// "선택 확인" checks exactly the selected rows; "확인에서 삭제" takes rows off the list.
TEST_F(StatusCheckWindow, SelectedRowsAndRemovedRows) {
    ScriptedPing ping;
    // All five hosts are off, so the checked rows go straight to "꺼져있음" without any connection.
    for (int h = 20; h < 25; ++h) ping.off.insert(address(h));
    auto d = window({{"a", 20}, {"b", 21}, {"c", 22}, {"d", 23}, {"e", 24}}, ping.pinger());
    EXPECT_FALSE(button(*d, "선택 확인")->isEnabled());
    d->list()->topLevelItem(1)->setSelected(true);
    d->list()->topLevelItem(3)->setSelected(true);
    button(*d, "선택 확인")->click();
    ASSERT_TRUE(test::spinUntil([&] { return !d->running(); }, kWaitMs));
    // Only rows 1 and 3 were pinged, in list order.
    EXPECT_EQ(ping.pinged, (std::vector<std::string>{address(21), address(23)}));
    const char* statuses[] = {"-", "꺼져있음", "-", "꺼져있음", "-"};
    for (int r = 0; r < 5; ++r) EXPECT_EQ(cell(*d, r, 1).toStdString(), statuses[r]) << r;

    d->list()->clearSelection();
    d->list()->topLevelItem(0)->setSelected(true);
    d->list()->topLevelItem(4)->setSelected(true);
    button(*d, "확인에서 삭제")->click();
    // Removing rows 0 and 4 leaves b, c and d.
    ASSERT_EQ(d->list()->topLevelItemCount(), 3);
    EXPECT_EQ(cell(*d, 0, 0), QStringLiteral("b"));
    EXPECT_EQ(cell(*d, 2, 0), QStringLiteral("d"));
    EXPECT_FALSE(button(*d, "확인에서 삭제")->isEnabled()) << "nothing is selected any more";
}

// A record file that cannot be made is told once, and the run goes on without it.
TEST_F(StatusCheckWindow, ARecordThatCannotBeCreatedIsToldAndTheRunGoesOn) {
    // While `scoped` lives, messages go to `prompter`, which records their texts.
    ScriptedPrompter prompter;
    ScopedPrompter scoped(prompter);
    ScriptedPing ping;
    ping.off = {address(20)};
    auto d = window({{"a", 20}}, ping.pinger());
    test::TempDir dir;
    // The folder itself is given as the record path, so the file cannot be created.
    d->setFileChooser([&](const QString&) { return QString::fromStdString(dir.path().string()); }); // a folder
    d->findChild<QCheckBox*>()->setChecked(true);
    button(*d, "전체 확인")->click();
    ASSERT_TRUE(test::spinUntil([&] { return !d->running(); }, kWaitMs));
    // The message is shown once, and the row is still checked.
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"수신인 상태 기록 파일을 생성할 수 없습니다.\n디스크 여유공간이 "
                                                         "없거나 쓰기 금지 되어 있습니다."});
    EXPECT_EQ(cell(*d, 0, 1).toStdString(), "꺼져있음");

    // No file chosen: no file, no message.
    prompter.clear();
    // An empty path means no record, and nothing is told.
    d->setFileChooser([](const QString&) { return QString(); });
    button(*d, "전체 확인")->click();
    ASSERT_TRUE(test::spinUntil([&] { return !d->running(); }, kWaitMs));
    EXPECT_TRUE(prompter.texts().empty());
}

// The real ping: a present desktop on loopback shows its round trip in milliseconds, a host that
// is not there is switched off.
TEST_F(StatusCheckWindow, RealPingOfAPresentDesktop) {
    // Skips when CfxCheckAddress2 fails for 127.0.0.1.
    if (CfxCheckAddress2("127.0.0.1") < 0) GTEST_SKIP() << "no ICMP echo allowed here";
    Desk desk;
    peer::qt::MemoListener present(desk);
    ASSERT_TRUE(present.open(test::loopbackAddress(2), port));
    std::vector<peer::StatusRow> rows = rowsFor({{"있는이", 2}, {"없는이", 4}, {"없는컴", 0}});
    // Names under ".invalid" never resolve.
    rows[2].address = "desk-off.invalid"; // a host that is not there
    auto d = window(std::move(rows), statuscheck::icmpPinger());
    button(*d, "전체 확인")->click();
    ASSERT_TRUE(test::spinUntil([&] { return !d->running(); }, kWaitMs));
    EXPECT_EQ(cell(*d, 0, 1).toStdString(), "있음");
    EXPECT_TRUE(cell(*d, 0, 5).endsWith(QStringLiteral("msec"))) << cell(*d, 0, 5).toStdString();
    EXPECT_EQ(cell(*d, 1, 1).toStdString(), "사용안함");
    EXPECT_EQ(cell(*d, 2, 1).toStdString(), "꺼져있음");
    EXPECT_EQ(cell(*d, 2, 5).toStdString(), "oo");
}

// The tray item: the persons of the current book folder; the server's book and a book that
// cannot be read are told instead.
TEST(StatusCheckItem, OpensOnTheCurrentBookOrSaysWhyNot) {
    // The book folder is book2 and starts empty.
    test::application();
    ScriptedPrompter prompter;
    ScopedPrompter scoped(prompter);
    test::TempDir dir;
    app::ProgramContext context;
    context.dataRoot = dir / "DeskTop";
    context.ownAddress = test::loopbackAddress(1).toStdString();
    std::filesystem::create_directories(context.dataRoot);
    std::filesystem::create_directories(dir / "book2");
    settings::Settings values;
    values.useAddress1 = 1;
    values.addressBook2 = (dir / "book2").string();
    app::CommandRouter commands;
    app::StatusCheckFeature feature(context, values, commands);

    // With no book file yet, the message is shown and no window opens.
    commands.execute(app::Command::UserStatus); // no book in the folder yet
    EXPECT_EQ(feature.dialog(), nullptr);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{abookui::msg::kBookBusyOrMissing});

    std::vector<abook::Record> records;
    records.push_back(abook::GroupRecord{cp949::fromUtf8("영업"), ""});
    records.push_back(abook::PersonRecord{cp949::fromUtf8("홍길동"), "hong", "hong@example.com", "10.0.0.5", {}});
    records.push_back(abook::PersonRecord{cp949::fromUtf8("김철수"), "kim", "", "desk7", {}});
    // One group and two persons are written. Only the persons become rows, so the list has two.
    std::ofstream(dir / "book2" / abook::kBookFileName, std::ios::binary) << abook::encodeRecords(records);
    prompter.clear();
    commands.execute(app::Command::UserStatus);
    ASSERT_NE(feature.dialog(), nullptr);
    EXPECT_TRUE(prompter.texts().empty());
    QTreeWidget* list = feature.dialog()->list();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("홍길동"));
    EXPECT_EQ(list->topLevelItem(0)->text(3), QStringLiteral("10.0.0.5"));
    EXPECT_EQ(list->topLevelItem(1)->text(2), QStringLiteral("kim"));
    // No run yet, so the status column shows "-".
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("-"));
    StatusCheckDialog* first = feature.dialog();
    commands.execute(app::Command::UserStatus);
    // A second command keeps the window that is already open.
    EXPECT_EQ(feature.dialog(), first) << "one window at a time";
    feature.dialog()->close(); // "닫기" and the close box end the window
    // Runs pending deletions, so the closed window is gone and dialog() returns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(feature.dialog(), nullptr);

    // The feature is expected to see this change to `values` and refuse to open.
    values.useAddress1 = 2; // the directory server's book
    commands.execute(app::Command::UserStatus);
    EXPECT_EQ(feature.dialog(), nullptr);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"서버주소록은 검사를 아직 지원하지 않습니니다."});
}

} // namespace
