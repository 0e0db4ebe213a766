// SPDX-License-Identifier: MIT
// The memo window's sending commands and the runs they start: "보내기(&S)...", "답장 보내기(&R)",
// "전달(&F)...", the broadcast file, and the automatic forwarding of received memos. Each run
// gets its body once, its recipients from the recipient dialog (or the sender, the broadcast
// file, the forwarding list), and at its end the failure list, the outbox choice, the
// remove-delivered rule and the discard after sending.
#pragma once

#include "peer/arrival.h"
#include "peer/broadcastfile.h"
#include "directory/picker/recipientdialog.h"
#include "peer/sendrun.h"
#include "shell/messaging/network.h"

#include <QObject>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace dm::memo {
struct MemoParty;
}
namespace dm::memowindow {
class MemoWindow;
}
namespace dm::settings {
struct Settings;
}

namespace dm::messaging {

class MessagingDesk;
class Outbox;
class SendRunner;

namespace text {
inline constexpr const char* kNetworkOff =
    "네트워크 사용이 중지되어 있습니다.\n\n다시 사용하고 싶은 경우 '설정-나의 네트워크 정보'에서\n네트워크를 사용하게 "
    "체크하고 다시 실행하시기 바랍니다.";
inline constexpr const char* kNoSender = "발신인이 확인되지 않습니다...\n답장을 취소합니다.";
inline constexpr const char* kReplyUnchanged = "답장을 하려는데 수정한 내용이 없습니다.\n그래도 보내시겠습니까?";
inline constexpr const char* kNoMemory = "메모리가 부족하여 전송 자료를 만들 수 없습니다.";
// "보내기" while the network is wanted but this run is off it (the first run, before the user's
// name and ID were confirmed, or no address to listen on).
inline constexpr const char* kNetworkUnavailable =
    "네트워크를 사용할 수 없어 메모를 보낼 수 없습니다.\n\n처음 실행한 경우에는 '설정-나의 네트워크 정보'에서 "
    "이름과 ID를 확인한 뒤 다시 실행하시기 바랍니다.";
// "보내기" and the circular commands while a request to the directory server is under way.
inline constexpr const char* kDirectoryBusy = "서버와 자료를 주고받는 중입니다.\n잠시 후 다시 보내 주십시오.";
} // namespace text

// Who a memo says it comes from. Ordinary sends, forwards and replies: the directory server's
// ID and name when ServerUsrSrvName is on and both are set, else ID and Owner; the own address;
// EMail. The broadcast file uses the same rule (a sender without a name could not be answered).
memo::MemoParty sendingIdentity(const settings::Settings& settings, const std::string& ownAddress);

// The body as the memo file holds it, prepared once for a whole run: the RTF stream of a text
// memo (unchanged bytes when nobody edited it), the ink block of an ink memo.
std::shared_ptr<const std::string> transferBody(memowindow::MemoWindow& window);

class SendCommands : public QObject {
    Q_OBJECT
public:
    enum class RunKind { Send, Reply, Broadcast, Forwarding };

    SendCommands(MessagingDesk& desk, NetworkContext network, peer::ForwardedMemos& forwarded,
                 QObject* parent = nullptr);
    ~SendCommands() override;

    // The outbox offered in "미수신인 목록 알림" (none: the choice is not offered).
    void setOutbox(Outbox* outbox) { m_outbox = outbox; }

    // "보내기(&S)..." and "전달(&F)...": the recipient dialog, then the run.
    void send(memowindow::MemoWindow& window, bool forward = false);
    // "답장 보내기(&R)": a run to the sender.
    void reply(memowindow::MemoWindow& window);
    // The broadcast file `file`: a new memo with its content, sent to its destinations.
    // Returns the memo made (null when the file asks for nothing or no memo can be made).
    memowindow::MemoWindow* broadcast(const std::filesystem::path& file);
    // Forwards a received memo to OpForwardAddrList without asking anything; false when no
    // run started (no address left after the sender's and this desktop's own).
    bool forwardReceived(memowindow::MemoWindow& window);

    // True while `window` is being sent.
    bool sending(const memowindow::MemoWindow& window) const;
    size_t runningCount() const { return m_runs.size(); }
    // The runs under way (tests look at their progress windows).
    std::vector<SendRunner*> runners() const;

    // What every command that sends asks first: the network is on (else, when UseNetwork is 0,
    // the user is told), no directory request runs and `window` is not being sent already.
    bool mayStart(memowindow::MemoWindow& window);
    // A text memo with at least one character, or an ink memo with ink.
    bool bodyNotEmpty(memowindow::MemoWindow& window) const;
    // The recipient dialogs' view of the address books, the directory and the program.
    picker::PickerContext pickerContext();

signals:
    // A run has ended and its end was handled (dialogs answered, memo discarded or kept).
    void runEnded(dm::messaging::SendCommands::RunKind kind, bool allDelivered);

private:
    struct Run;
    void startRun(memowindow::MemoWindow& window, RunKind kind, std::vector<peer::RunRecipient> recipients,
                  bool removeDelivered);
    void runEnded(Run* run);

    MessagingDesk& m_desk;
    NetworkContext m_network;
    peer::ForwardedMemos& m_forwarded;
    Outbox* m_outbox = nullptr;
    std::vector<std::unique_ptr<Run>> m_runs;
};

} // namespace dm::messaging
