// SPDX-License-Identifier: MIT
// A sending run: one memo to an ordered list of recipients, one recipient at a time, with the
// questions the sender is asked when a recipient cannot be reached, the messages it is told,
// the progress it sees and, at the end, who did not get the memo. No I/O: the run says what to
// do next (ping, connect, ask, tell, let the transfer run) and its driver reports the outcome.
// Sending, replying, forwarding, the broadcast file, automatic forwarding and the outbox all
// run through it.
#pragma once

#include "peer/initiator.h"
#include "platform/prompter.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace dm::peer {

// Texts of the sending side, exactly as users know them (UTF-8; %s in order of the arguments). A
// %s right after "(address)" is the topic particle 은/는 that the recipient's name takes.
namespace sendtext {
inline constexpr const char* kPreparing = "준비중입니다...";
inline constexpr const char* kConnecting = "%s(%s)에게 연결중...";
inline constexpr const char* kWaiting = "%s의 응답 대기중...";
inline constexpr const char* kSendingHead = "%s에게 정보 보내는 중...";
inline constexpr const char* kSendingBody = "%s에게 내용 보내는 중...";
inline constexpr const char* kNotPresent =
    "%s(%s)%s 현재 존재하지 않습니다.\n\n취소를 클릭하면 다음 사람의 연결 안된 사항을 물어보지 않습니다.";
inline constexpr const char* kRetry =
    "'%s,(%s)'%s 현재 네트워크에 이상이 있거나 하여 연결이 안됩니다.\n\n취소를 클릭하면 다음 사람의 연결 안된 "
    "사항을 물어보지 않습니다.\n\n재시도 하시겠습니까?";
inline constexpr const char* kRefused = "%s(%s)%s 메모리가 부족하거나 하여 받을 수 없다고 합니다.";
inline constexpr const char* kNoAnswer = "%s(%s)%s 응답이 없습니다.";
inline constexpr const char* kAbsent = "%s(%s)%s 지금 부재중입니다.\n\n%s";
inline constexpr const char* kHeadTimedOut = "%s(%s)에게 정보를 보내는중에 시간이 초과되었습니다.";
inline constexpr const char* kBodyTimedOut = "%s(%s)에게 내용을 보내는중에 시간이 초과되었습니다.";
inline constexpr const char* kUnknownError = "%s(%s)(으)로 내용을 보내는 중에 알수 없는 오류가 발생했습니다.";
inline constexpr const char* kLineNotConnected = "%s(%s) : 연결 안됨";
inline constexpr const char* kLineAbsent = "%s(%s) : 부재중";
inline constexpr const char* kLineOldVersion = "%s(%s) : 버전이 낮음";
inline constexpr const char* kProgressTitle = "메모 보내는 중";
inline constexpr const char* kUndeliveredTitle = "미수신인 목록 알림";
inline constexpr const char* kUndeliveredHeader = "다음 사람(들)에게 메모를 보내지 못했습니다. ";
} // namespace sendtext

// `pattern` with each "%s" replaced by the next argument, in one pass (an argument that holds
// "%s" itself stays as it is).
std::string fillIn(std::string_view pattern, const std::vector<std::string>& args);

// One recipient of a run. Texts are CP949 as the address book and the memo records hold them.
struct RunRecipient {
    std::string address, userId, name;
    friend bool operator==(const RunRecipient&, const RunRecipient&) = default;
};

struct RunOptions {
    bool askOnFailure = true; // NotifyUnsend: a recipient that cannot be reached is asked about
    bool checkPing = true;    // CheckPing: ping each recipient before connecting
    // No question and no message at all; every failure only goes to the lists. Automatic
    // forwarding and the outbox run this way: nobody may be at the desk to answer, and one
    // unanswered message box must not hold back the other recipients.
    bool quiet = false;
    // One hop of a circular: a hop without a ping answer is told so, and one that cannot be
    // connected to is asked about retrying ("'%s(%s)'의 네트워크에 이상이 ..."), every time,
    // whatever askOnFailure says: a circular stops at this hop, so the user must know.
    bool circularHop = false;
};

// How the run ended for one recipient.
enum class RecipientOutcome {
    Delivered,    // BodyComplete
    Refused,      // BodyRefused: told at once, kept off the failure list
    NotConnected, // no ping answer or no connection: "연결 안됨"
    Absent,       // declined (absence text), no reply in time, or the transfer broke: "부재중"
    OldVersion,   // KindUnsupported: "버전이 낮음"
    Cancelled,    // the user cancelled during the transfer to this recipient
};

struct RecipientReport {
    RunRecipient recipient;
    RecipientOutcome outcome;
    int stage = 0;           // the transfer stage it ended in (0: never connected)
    std::string declineText; // the DeclineOffer text (CP949), when declined
};

class SendRun {
public:
    struct Action {
        enum class Kind {
            Ping,     // ping `address`; report with pingAnswered
            Connect,  // connect to `address` on the memo port; report with connected
            Ask,      // ask `prompt`; report with answered
            Tell,     // show `prompt`; report with told
            Transfer, // the memo transfer on the connection runs: report its steps and its end
            Finished, // the run is over
        } kind = Kind::Finished;
        std::string address; // CP949, as the recipient has it
        Prompt prompt;
    };

    // `bodySize` is the number of body bytes (it sets the progress range per recipient).
    SendRun(std::vector<RunRecipient> recipients, uint64_t bodySize, RunOptions options);

    const Action& action() const { return m_action; }
    bool finished() const { return m_action.kind == Action::Kind::Finished; }

    void pingAnswered(bool answered);
    void connected(bool ok);
    void answered(PromptAnswer answer);
    void told();
    // The transfer entered `stage` (each piece counts as a step of the progress bar).
    void transferStage(int stage);
    // The transfer to the current recipient ended.
    void transferEnded(SendResult result, int stage, std::string_view declineText);
    // "취소" in the progress window: honoured before the next recipient (the driver also asks
    // the transfer under way to stop at its next piece).
    void cancel() { m_cancelRequested = true; }

    // ---- What the progress window shows ------------------------------------------------------
    const std::string& statusText() const { return m_status; }
    int progressLow() const { return 1; }
    int progressHigh() const { return m_progressHigh; }
    int progressPos() const { return m_progressPos; }

    // ---- How it went ---------------------------------------------------------------------------
    const RunRecipient* current() const { return m_pending.empty() ? nullptr : &m_pending.front(); }
    bool askOnFailure() const { return m_options.askOnFailure; }
    bool allDelivered() const { return m_allDelivered; }
    bool cancelled() const { return m_cancelRequested; }
    // "%s(%s) : 연결 안됨" and the like, in the order the failures happened.
    const std::vector<std::string>& failureLines() const { return m_failureLines; }
    const std::vector<RecipientReport>& reports() const { return m_reports; }
    // Reports whose outcome is `outcome`.
    std::vector<RunRecipient> recipientsWith(RecipientOutcome outcome) const;

private:
    enum class Waiting { Nothing, PingQuestion, RetryQuestion, Telling };

    void takeNext();
    void notConnected();
    void finishRecipient(RecipientOutcome outcome, int stage, std::string declineText = {});
    void ask(Waiting why, const std::string& text, PromptButtons buttons, PromptIcon icon);
    void tell(const std::string& text, PromptIcon icon);
    void advance() { ++m_progressPos; }
    std::string nameOf(const RunRecipient& r) const;
    std::string addressOf(const RunRecipient& r) const;

    std::deque<RunRecipient> m_pending;
    uint64_t m_bodySize;
    RunOptions m_options;
    Action m_action;
    Waiting m_waiting = Waiting::Nothing;
    std::string m_status;
    int m_progressHigh = 5;
    int m_progressPos = 1;
    bool m_allDelivered = true;
    bool m_cancelRequested = false;
    std::vector<std::string> m_failureLines;
    std::vector<RecipientReport> m_reports;
};

} // namespace dm::peer
