// SPDX-License-Identifier: MIT
// The sending run without a network: each recipient's ping, connects and transfer outcome are
// scripted, questions are answered from a queue, and what the run asked and told is recorded.
#include "peer/sendrun.h"

#include "platform/cp949.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>

using namespace dm;
using namespace dm::peer;

namespace {

// Scripted behaviour for one recipient, looked up by address in Driver::scripts. With the
// defaults, a recipient answers the ping, connects on the first attempt and has the memo delivered
// after reaching stage 6.
struct Script {
    bool pingAnswers = true;
    // For example, {false, true} fails the first attempt and succeeds on every later one, because
    // the final entry is never popped.
    std::deque<bool> connects{true}; // one entry per attempt; the last repeats
    SendResult result = SendResult::Delivered;
    // The highest transfer stage the scripted transfer reaches. Driver reports stages 4 up to this
    // value in order and then passes it to transferEnded. A value below 4 therefore reports no
    // stage at all.
    int stage = 6;
    // Passed to transferEnded with the result; the tests use it as the absence text for a Declined
    // result.
    std::string decline;
};

// Plays both the network and the user for a SendRun. It polls action(), performs whatever kind is
// asked for against the script, feeds the outcome back, and records every prompt, ping, connect
// and status text.
struct Driver {
    // operator[] creates a default Script for any address that was never set, so an unscripted
    // recipient is delivered without trouble.
    std::map<std::string, Script> scripts;
    std::deque<PromptAnswer> answers;
    std::vector<Prompt> asked, told;
    std::vector<std::string> pinged, connected;
    std::vector<std::string> statuses;
    // Stays at -1 to mean never, because the transfer count is pre-incremented and starts at 1.
    int cancelAfterTransfers = -1;
    bool cancelWhileConnecting = false;

    // Runs until the SendRun reports finished. The 1000-step guard stops a run that never
    // finishes, so the test fails at the assertion below instead of hanging.
    void run(SendRun& run) {
        int transfers = 0;
        for (int guard = 0; guard < 1000 && !run.finished(); ++guard) {
            const SendRun::Action a = run.action();
            // The status text is sampled before each action, so ProgressFollowsTheTransfer can
            // search the whole sequence for the waiting text.
            statuses.push_back(run.statusText());
            // An action with an empty address uses the current recipient's script when there is
            // one. Otherwise it gets the script stored under the empty address, which operator[]
            // defaults.
            Script& s = scripts[a.address.empty() && run.current() ? run.current()->address : a.address];
            switch (a.kind) {
            case SendRun::Action::Kind::Ping:
                pinged.push_back(a.address);
                run.pingAnswered(s.pingAnswers);
                break;
            case SendRun::Action::Kind::Connect: {
                connected.push_back(a.address);
                // The front entry is this attempt's outcome. It is popped only while others
                // remain, so the last entry answers every later attempt.
                const bool ok = s.connects.front();
                if (s.connects.size() > 1) s.connects.pop_front();
                if (cancelWhileConnecting) run.cancel(); // and the connect is abandoned: it fails
                // A cancel during the connect reports failure even when the script says the
                // connect succeeds.
                run.connected(ok && !cancelWhileConnecting);
                break;
            }
            case SendRun::Action::Kind::Ask: {
                asked.push_back(a.prompt);
                // When the answer queue is empty, every question is answered Ok.
                PromptAnswer answer = PromptAnswer::Ok;
                if (!answers.empty()) {
                    answer = answers.front();
                    answers.pop_front();
                }
                run.answered(answer);
                break;
            }
            case SendRun::Action::Kind::Tell:
                told.push_back(a.prompt);
                run.told();
                break;
            case SendRun::Action::Kind::Transfer:
                // With stage 6 the reported stages are 4, 5 and 6; with stage 1 none are reported.
                for (int st = 4; st <= s.stage; ++st) run.transferStage(st);
                // cancel comes before transferEnded, so the run already sees the cancel when this
                // recipient's transfer ends.
                if (++transfers == cancelAfterTransfers) run.cancel();
                run.transferEnded(s.result, s.stage, s.decline);
                break;
            case SendRun::Action::Kind::Finished: break;
            }
        }
        // Fails when the guard ran out before the run finished. Because this is a void helper, the
        // assertion returns only from run, not from the test.
        ASSERT_TRUE(run.finished());
    }
};

std::vector<RunRecipient> people(std::initializer_list<const char*> names) {
    std::vector<RunRecipient> out;
    int i = 2;
    for (const char* n : names) out.push_back({"10.0.0." + std::to_string(i++), "id", cp949::fromUtf8(n)});
    return out;
}

// Gives one outcome per report, in report order. A recipient the run never reached has no report,
// so it is absent from the result.
std::vector<RecipientOutcome> outcomes(const SendRun& run) {
    std::vector<RecipientOutcome> out;
    for (const RecipientReport& r : run.reports()) out.push_back(r.outcome);
    return out;
}

} // namespace

TEST(SendRun, SecondRefusingTheBodyDoesNotStopTheThird) {
    Driver d;
    d.scripts["10.0.0.3"].result = SendResult::Refused;
    d.scripts["10.0.0.3"].stage = 5;
    SendRun run(people({"가", "박민", "다"}), 3000, {});
    d.run(run);
    EXPECT_EQ(outcomes(run), (std::vector{RecipientOutcome::Delivered, RecipientOutcome::Refused,
                                          RecipientOutcome::Delivered}));
    ASSERT_EQ(d.told.size(), 1u);
    EXPECT_EQ(d.told[0].text, "박민(10.0.0.3)은 메모리가 부족하거나 하여 받을 수 없다고 합니다."); // 은 after 받침
    EXPECT_EQ(d.told[0].icon, PromptIcon::Warning);
    EXPECT_TRUE(run.failureLines().empty()); // told at once, never listed
    // Someone did not get it: a memo discarded after sending would be gone for them.
    EXPECT_FALSE(run.allDelivered());
    EXPECT_EQ(run.recipientsWith(RecipientOutcome::Delivered).size(), 2u);
}

// Both recipients always fail their first connect; the table decides whether the run asks, how
// each question is answered, and what follows.
TEST(SendRun, UnreachableRecipientsAreAskedAboutOrSkipped) {
    struct Case {
        const char* what;
        bool ask;
        std::vector<PromptAnswer> answers;
        size_t questions;
        size_t connectAttempts;
        std::vector<RecipientOutcome> outcomes;
    };
    // Each case gives the ask flag, the queued answers, the expected number of questions and
    // connect attempts, and the outcomes in recipient order.
    const std::vector<Case> cases = {
        // NotifyUnsend off: no question, both listed as not connected.
        {"no asking", false, {}, 0, 2, {RecipientOutcome::NotConnected, RecipientOutcome::NotConnected}},
        // Cancel gives this recipient up and stops the questions for the rest of the run.
        {"cancel", true, {PromptAnswer::Cancel}, 1, 2, {RecipientOutcome::NotConnected, RecipientOutcome::NotConnected}},
        // No gives up only this one; the next is asked again.
        {"no", true, {PromptAnswer::No, PromptAnswer::No}, 2, 2,
         {RecipientOutcome::NotConnected, RecipientOutcome::NotConnected}},
        // Yes connects again (the second attempt works for the first recipient).
        {"retry", true, {PromptAnswer::Yes, PromptAnswer::No}, 2, 3,
         {RecipientOutcome::Delivered, RecipientOutcome::NotConnected}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Driver d;
        d.scripts["10.0.0.2"].connects = {false, c.what == std::string("retry")};
        d.scripts["10.0.0.3"].connects = {false};
        d.answers.assign(c.answers.begin(), c.answers.end());
        RunOptions options;
        options.askOnFailure = c.ask;
        // With the ping check off, the run goes straight to connecting, so only connect failures
        // can lead to a question.
        options.checkPing = false;
        SendRun run(people({"김철수", "이영희"}), 10, options);
        d.run(run);
        EXPECT_EQ(d.asked.size(), c.questions);
        EXPECT_EQ(d.connected.size(), c.connectAttempts);
        EXPECT_EQ(outcomes(run), c.outcomes);
        if (!d.asked.empty()) {
            EXPECT_EQ(d.asked[0].buttons, PromptButtons::YesNoCancel);
            // rfind with position 0 returns 0 only when the text starts with the given prefix.
            EXPECT_EQ(d.asked[0].text.rfind("'김철수,(10.0.0.2)'는 현재 네트워크에 이상이", 0), 0u) << d.asked[0].text;
        }
        // Each NotConnected outcome must give exactly one failure line, so the retry case expects
        // a single line.
        const size_t failures = std::count(c.outcomes.begin(), c.outcomes.end(), RecipientOutcome::NotConnected);
        ASSERT_EQ(run.failureLines().size(), failures);
        if (failures == 2) { EXPECT_EQ(run.failureLines()[0], "김철수(10.0.0.2) : 연결 안됨"); }
        EXPECT_FALSE(run.allDelivered());
        EXPECT_TRUE(d.told.empty());
    }
}

// Both pings fail, and the single queued Cancel answers the first question. The second recipient's
// failed ping is then not asked about.
TEST(SendRun, FailedPingIsToldOnceAndCancelStopsTheQuestions) {
    Driver d;
    d.scripts["10.0.0.2"].pingAnswers = false;
    d.scripts["10.0.0.3"].pingAnswers = false;
    d.answers = {PromptAnswer::Cancel};
    SendRun run(people({"가", "나"}), 10, {});
    d.run(run);
    ASSERT_EQ(d.asked.size(), 1u);
    EXPECT_EQ(d.asked[0].buttons, PromptButtons::OkCancel);
    EXPECT_EQ(d.asked[0].icon, PromptIcon::Stop);
    // Only the text before the first newline is compared.
    EXPECT_EQ(d.asked[0].text.substr(0, d.asked[0].text.find('\n')), "가(10.0.0.2)는 현재 존재하지 않습니다.");
    EXPECT_TRUE(d.connected.empty()); // a recipient without a ping answer is not connected to
    EXPECT_EQ(run.failureLines(), (std::vector<std::string>{"가(10.0.0.2) : 연결 안됨", "나(10.0.0.3) : 연결 안됨"}));
    // After Cancel, the run reports askOnFailure as off.
    EXPECT_FALSE(run.askOnFailure());
}

// Every case makes the first recipient fail in a different way; the second recipient keeps the
// default script and is delivered.
TEST(SendRun, TransferFailuresAreToldByTheirStage) {
    struct Case {
        SendResult result;
        int stage;
        std::string message;
    };
    const std::vector<Case> cases = {
        {SendResult::TimedOut, 1, "가(10.0.0.2)는 응답이 없습니다."},
        {SendResult::Declined, 1, "가(10.0.0.2)는 지금 부재중입니다.\n\n회의 중입니다.\n오후에 오세요."},
        {SendResult::TimedOut, 4, "가(10.0.0.2)에게 정보를 보내는중에 시간이 초과되었습니다."},
        {SendResult::Failed, 5, "가(10.0.0.2)에게 내용을 보내는중에 시간이 초과되었습니다."},
        {SendResult::TimedOut, 6, "가(10.0.0.2)에게 내용을 보내는중에 시간이 초과되었습니다."},
        {SendResult::Failed, 0, "가(10.0.0.2)(으)로 내용을 보내는 중에 알수 없는 오류가 발생했습니다."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Driver d;
        // Aggregate order: pingAnswers, connects, result, stage, decline.
        d.scripts["10.0.0.2"] = {true, {true}, c.result, c.stage, cp949::fromUtf8("회의 중입니다.\n오후에 오세요.")};
        RunOptions options;
        options.askOnFailure = false; // told regardless of the question flag
        SendRun run(people({"가", "나"}), 10, options);
        d.run(run);
        ASSERT_EQ(d.told.size(), 1u);
        EXPECT_EQ(d.told[0].text, c.message);
        EXPECT_EQ(d.told[0].icon, PromptIcon::Information);
        // Every case, timeouts and unknown errors included, gives the same 부재중 failure line.
        EXPECT_EQ(run.failureLines(), std::vector<std::string>{"가(10.0.0.2) : 부재중"});
        EXPECT_EQ(outcomes(run), (std::vector{RecipientOutcome::Absent, RecipientOutcome::Delivered}));
        // A Declined result is reported at stage 3, even though the script ends the transfer at
        // stage 1.
        if (c.result == SendResult::Declined) { EXPECT_EQ(run.reports()[0].stage, 3); }
    }
}

// OldVersion is only listed, never told.
TEST(SendRun, OldVersionIsListedWithoutAMessage) {
    Driver d;
    d.scripts["10.0.0.2"] = {true, {true}, SendResult::OldVersion, 4, {}};
    SendRun run(people({"가"}), 10, {});
    d.run(run);
    EXPECT_TRUE(d.told.empty());
    EXPECT_EQ(run.failureLines(), std::vector<std::string>{"가(10.0.0.2) : 버전이 낮음"});
}

TEST(SendRun, QuietRunsNeitherAskNorTell) {
    Driver d;
    d.scripts["10.0.0.2"].connects = {false};
    d.scripts["10.0.0.3"] = {true, {true}, SendResult::Declined, 1, "away"};
    d.scripts["10.0.0.4"] = {true, {true}, SendResult::Refused, 5, {}};
    RunOptions options;
    options.quiet = true;
    SendRun run(people({"가", "나", "다", "라"}), 10, options);
    d.run(run);
    EXPECT_TRUE(d.asked.empty());
    EXPECT_TRUE(d.told.empty());
    EXPECT_EQ(outcomes(run), (std::vector{RecipientOutcome::NotConnected, RecipientOutcome::Absent,
                                          RecipientOutcome::Refused, RecipientOutcome::Delivered}));
    EXPECT_EQ(run.failureLines().size(), 2u);
}

// The cancel comes during the first transfer. The run then leaves the remaining two recipients
// without a report or a connect.
TEST(SendRun, CancelEndsTheRunAfterTheCurrentRecipient) {
    Driver d;
    d.scripts["10.0.0.2"].result = SendResult::Cancelled;
    d.cancelAfterTransfers = 1;
    SendRun run(people({"가", "나", "다"}), 10, {});
    d.run(run);
    EXPECT_EQ(outcomes(run), std::vector{RecipientOutcome::Cancelled});
    EXPECT_FALSE(run.allDelivered());
    EXPECT_EQ(d.connected.size(), 1u);
}

// The same cancel is checked with and without circularHop.
TEST(SendRun, CancelWhileConnectingEndsTheRunWithoutTheRetryQuestion) {
    for (bool circularHop : {false, true}) {
        Driver d;
        d.cancelWhileConnecting = true;
        RunOptions options;
        options.askOnFailure = true;
        options.circularHop = circularHop;
        SendRun run(people({"가", "나"}), 10, options);
        d.run(run);
        EXPECT_TRUE(d.asked.empty()) << circularHop;
        // Only the first recipient is ever connected to; the second is never tried.
        EXPECT_EQ(d.connected, std::vector<std::string>{"10.0.0.2"});
        EXPECT_EQ(run.failureLines(), std::vector<std::string>{"가(10.0.0.2) : 연결 안됨"});
        EXPECT_TRUE(run.cancelled());
    }
}

// The progress maximum here is 5000 / 2048 + 5 = 2 + 5 = 7.
TEST(SendRun, ProgressFollowsTheTransfer) {
    Driver d;
    d.scripts["10.0.0.2"].stage = 6;
    SendRun run(people({"홍길동"}), 5000, {});
    EXPECT_EQ(run.statusText(), "홍길동(10.0.0.2)에게 연결중...");
    EXPECT_EQ(run.progressHigh(), 5000 / 2048 + 5);
    d.run(run);
    EXPECT_NE(std::find(d.statuses.begin(), d.statuses.end(), "홍길동의 응답 대기중..."), d.statuses.end());
    EXPECT_EQ(run.progressPos(), 1 + 1 + 3); // connected, head, first piece, one more piece
    EXPECT_TRUE(run.allDelivered());
}

// Peer-supplied text keeps braces and angle brackets as they are. Newlines, NULs and 0xFF bytes in
// a name or an absence text are shown as backslash escapes.
TEST(SendRun, PeerTextIsShownAsLiteralText) {
    Driver d;
    // The explicit length of 17 keeps the embedded NUL and the trailing 0xFF; the const char*
    // constructor would stop at the NUL.
    d.scripts["10.0.0.2"] = {true, {true}, SendResult::Declined, 1, std::string("{\\rtf1 <b>x</b>\0\xFF", 17)};
    SendRun run({{"10.0.0.2", "id", std::string("a\nb\xFF", 4)}}, 10, {});
    d.run(run);
    ASSERT_EQ(d.told.size(), 1u);
    EXPECT_EQ(d.told[0].text, "a\\nb\\xFF(10.0.0.2)는 지금 부재중입니다.\n\n{\\rtf1 <b>x</b>\\0\\xFF");
    // Arguments are substituted only once, so a %s inside a substituted value stays literal:
    // "%s-%s" with {"%s", "b"} gives "%s-b".
    EXPECT_EQ(fillIn("%s-%s", {"%s", "b"}), "%s-b");
}

TEST(SendRun, ACircularHopIsAlwaysAskedAboutWhateverNotifyUnsendSays) {
    RunOptions options;
    options.askOnFailure = false; // NotifyUnsend off does not silence a circular's hop
    options.circularHop = true;
    {
        SCOPED_TRACE("no ping answer: told with the stop icon, then the hop has failed");
        Driver d;
        d.scripts["10.0.0.2"].pingAnswers = false;
        SendRun run(people({"김철수"}), 10, options);
        d.run(run);
        ASSERT_EQ(d.asked.size(), 1u);
        EXPECT_EQ(d.asked[0].text, "김철수(10.0.0.2)는 현재 존재하지 않습니다.\n\n취소를 클릭하면 다음 사람의 연결 "
                                   "안된 사항을 물어보지 않습니다.");
        EXPECT_EQ(d.asked[0].icon, PromptIcon::Stop);
        EXPECT_TRUE(d.connected.empty());
        EXPECT_EQ(outcomes(run), (std::vector{RecipientOutcome::NotConnected}));
    }
    // Ping checking is off from here on, so the remaining cases reach the connect step.
    options.checkPing = false;
    for (const bool retry : {true, false}) {
        SCOPED_TRACE(retry ? "Yes connects again" : "No gives the hop up");
        Driver d;
        d.scripts["10.0.0.2"].connects = {false, true};
        d.answers = {retry ? PromptAnswer::Yes : PromptAnswer::No};
        SendRun run(people({"김철수"}), 10, options);
        d.run(run);
        ASSERT_EQ(d.asked.size(), 1u);
        EXPECT_EQ(d.asked[0].text,
                  "'김철수(10.0.0.2)'의 네트워크에 이상이 있거나 하여 연결이 안됩니다.\n\n재시도 하시겠습니까?");
        EXPECT_EQ(d.asked[0].buttons, PromptButtons::YesNo);
        EXPECT_EQ(d.asked[0].icon, PromptIcon::Question);
        // Yes causes exactly one further attempt, which the script lets succeed.
        EXPECT_EQ(d.connected.size(), retry ? 2u : 1u);
        EXPECT_EQ(outcomes(run), (std::vector{retry ? RecipientOutcome::Delivered : RecipientOutcome::NotConnected}));
    }
}
