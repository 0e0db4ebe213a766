// SPDX-License-Identifier: MIT
#include "chat/qt/chatwindow.h"

#include "chat/qt/chatdialogs.h"
#include "chat/qt/faces.h"
#include "peer/qt/peerclient.h"
#include "platform/cp949.h"
#include "platform/hangul.h"
#include "platform/prompter.h"
#include "platform/qt/modalcounter.h"
#include "shell/settings/settings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDate>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QSplitter>
#include <QTime>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <initializer_list>

namespace dm::chat::qt {
namespace {

namespace text {
// UTF-8 texts. Those holding %s go through format949; the others go straight to message boxes or
// through cp949::fromUtf8.
constexpr const char* kNoPeer = "상대편이 존재하지 않습니다...";
constexpr const char* kRetry = "상대편이 존재하지 않습니다...\n재시도 하시겠습니까?";
constexpr const char* kRoomFull = "대상에 접속이 많거나 거부당하여 들어 갈수 없습니다...";
constexpr const char* kRefused = ">>> 상대편이 대화를 거부하였습니다.";
constexpr const char* kHostEnded = "연결 대상의 %s 프로그램이 종료되어\n더이상 대화가 불가능합니다.";
constexpr const char* kProductName = "rur";
constexpr const char* kAway = "^o^ 저는 잠시 채팅을 쉽니다.";
constexpr const char* kOthersStay = "다른 사람이 아직 있습니다. 대화를 종료하시겠습니까?";
constexpr const char* kConnectFirst = "현재 연결이 안되어 있습니다. 먼저 연결 후 초대 바랍니다.";
constexpr const char* kInvited = ">>>'%s'님을 초대 했습니다...";
constexpr const char* kNotInvited = ">>>'%s'님을 초대하지 못했습니다.";
constexpr const char* kCannotCreate = "파일을 생성할 수 없습니다...";
constexpr const char* kCaptureFailed = "갈무리가 용량 부족이나 디스크 오류로 종료 되었습니다.";
constexpr const char* kAdmit = "%s(%s)님을 대화에 참여시키겠습니까?";
} // namespace text

// A text with "%s" places filled in order: the template is UTF-8, the values and the result
// CP949 (names and addresses go on as they came).
std::string format949(std::string_view templateUtf8, std::initializer_list<std::string_view> values) {
    std::string out;
    auto value = values.begin();
    for (;;) {
        const size_t at = templateUtf8.find("%s");
        out += cp949::fromUtf8(templateUtf8.substr(0, at));
        // With no %s left, substr(0, npos) has already copied the tail, so the loop ends here.
        if (at == std::string_view::npos) return out;
        // Missing values leave their place empty, and extra values are ignored. Values are never
        // scanned, so a %s inside a name stays literal.
        if (value != values.end()) out += *value++;
        templateUtf8.remove_prefix(at + 2);
    }
}

QString fromCp949(std::string_view text) {
    return QString::fromStdString(cp949::toUtf8(text));
}

// One list line: control characters of a peer's text would break the line apart.
QString oneLine(QString text) {
    for (QChar& c : text)
        if (c.unicode() < 0x20) c = QLatin1Char(' ');
    return text;
}

const QPixmap& cachedBuiltInFace(int index) {
    // Filled once on first use and never grown afterwards, so the returned references stay valid.
    // An index outside the range, such as 99, shows face 0.
    static std::vector<QPixmap> faces;
    if (faces.empty())
        for (int i = 0; i < kBuiltInFaces; ++i) faces.push_back(builtInFace(i));
    return faces[size_t(index >= 0 && index < kBuiltInFaces ? index : 0)];
}

QPixmap facePixmap(const ShownLine& line) {
    return line.customFace ? customFace(*line.customFace) : cachedBuiltInFace(line.face);
}

} // namespace

ChatWindow::ChatWindow(ChatEnvironment environment, QWidget* parent)
    : QMainWindow(parent), m_env(std::move(environment)) {
    // Hiding or closing the chat window never ends the application, even when it is the last
    // window.
    setAttribute(Qt::WA_QuitOnClose, false);
    m_conversation = new QTreeWidget(this);
    m_conversation->setColumnCount(2);
    m_conversation->setHeaderHidden(true);
    m_conversation->setRootIsDecorated(false);
    // Several rows can be selected so that copySelection can copy them.
    m_conversation->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_conversation->setIconSize(QSize(kFaceSize, kFaceSize));
    m_conversation->setColumnWidth(0, 110);
    // Qt must not wrap or scroll sideways: append() splits each line itself into rows that fit the
    // text column.
    m_conversation->setWordWrap(false);
    m_conversation->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_participants = new QListWidget(this);
    m_participants->setIconSize(QSize(kFaceSize, kFaceSize));
    m_participants->setContextMenuPolicy(Qt::CustomContextMenu);
    m_participants->setMinimumWidth(140);
    m_input = new QLineEdit(this);
    m_input->setMaxLength(900);
    m_whisperLabel = new QLabel(this);
    m_whisperLabel->setTextFormat(Qt::PlainText);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(m_conversation);
    splitter->addWidget(m_participants);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setSizes({470, 150}); // the talk takes the room, the list what the names need
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(splitter, 1);
    auto* inputRow = new QHBoxLayout;
    inputRow->addWidget(m_whisperLabel);
    inputRow->addWidget(m_input, 1);
    layout->addLayout(inputRow);
    setCentralWidget(central);
    resize(640, 420);

    connect(m_input, &QLineEdit::returnPressed, this, &ChatWindow::sendInput);
    connect(m_participants, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QListWidgetItem* item = m_participants->itemAt(at);
        if (!item) return;
        // The address comes from the Qt::UserRole that refreshParticipants stores. It is captured
        // by value, so the menu's actions keep it even if the list is rebuilt.
        const std::string address = item->data(Qt::UserRole).toString().toStdString();
        QMenu menu(this);
        connect(menu.addAction(QStringLiteral("귓속말 선택(&W)")), &QAction::triggered, this, [this, address] { whisperTo(address); });
        connect(menu.addAction(QStringLiteral("전자우편 보내기(&E)...")), &QAction::triggered, this, [this, address] { mailTo(address); });
        connect(menu.addAction(QStringLiteral("얼굴 바꾸기(&F)...")), &QAction::triggered, this, &ChatWindow::changeIdentity);
        connect(menu.addAction(QStringLiteral("등록 정보(&R)")), &QAction::triggered, this, [this, address] { showDetails(address); });
        dm::qt::MenuLoopScope loop;
        menu.exec(m_participants->viewport()->mapToGlobal(at));
    });
    // F1 through F12 rely on the Qt key codes for function keys being consecutive; key 0 sends the
    // first quick text.
    for (int key = 0; key < 12; ++key)
        connect(new QShortcut(QKeySequence(Qt::Key_F1 + key), this), &QShortcut::activated, this, [this, key] { sendQuickText(key); });
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &ChatWindow::goAway);
    buildMenus();
    // Sets the initial title, with no room, and disables input until a room is joined.
    updateState();
}

ChatWindow::~ChatWindow() {
    // Keeps the client's signals during teardown from calling into a window being destroyed.
    if (m_connection) m_connection->disconnect(this);
}

void ChatWindow::buildMenus() {
    const auto add = [this](QMenu* menu, const QString& label, auto slot) {
        QAction* a = menu->addAction(label);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu* chat = menuBar()->addMenu(QStringLiteral("대화(&C)"));
    add(chat, QStringLiteral("접속 변경(&N)..."), &ChatWindow::changeConnection);
    add(chat, QStringLiteral("초대(&I)..."), &ChatWindow::invite);
    m_lockAction = chat->addAction(QStringLiteral("대화방 잠그기(&L)"));
    m_lockAction->setCheckable(true);
    connect(m_lockAction, &QAction::toggled, this, &ChatWindow::setLocked);
    m_whisperOffAction = add(chat, QStringLiteral("귓속말 사용 해제(&W)"), &ChatWindow::stopWhisper);
    m_captureAction = add(chat, QStringLiteral("갈무리(&C)..."), &ChatWindow::toggleCapture);
    m_captureAction->setCheckable(true);
    chat->addSeparator();
    add(chat, QStringLiteral("종료(X)"), &ChatWindow::exitChat);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("편집(&E)"));
    add(edit, QStringLiteral("내용 복사(&C)"), &ChatWindow::copySelection)->setShortcut(QKeySequence::Copy);
    add(edit, QStringLiteral("내용 전체 선택(&A)"), &ChatWindow::selectAll)->setShortcut(QKeySequence::SelectAll);

    QMenu* options = menuBar()->addMenu(QStringLiteral("설정(&S)"));
    add(options, QStringLiteral("대화명, 얼굴 바꾸기(&F)..."), &ChatWindow::changeIdentity);
    add(options, QStringLiteral("글꼴 변경(&O)..."), &ChatWindow::changeFont);
    add(options, QStringLiteral("단축키 정의(&T)..."), &ChatWindow::editQuickTexts);
    m_usersAction = options->addAction(QStringLiteral("사용자 보기(&U)"));
    m_usersAction->setCheckable(true);
    m_usersAction->setChecked(true);
    connect(m_usersAction, &QAction::toggled, this, &ChatWindow::setUsersShown);
}

QAction* ChatWindow::action(const QString& label) const {
    // Matches the exact label, including its '&', in every top-level menu, and returns the first
    // match or nullptr.
    for (QAction* menu : menuBar()->actions())
        for (QAction* a : menu->menu()->actions())
            if (a->text() == label) return a;
    return nullptr;
}

// ---- Identity --------------------------------------------------------------------------------

std::string ChatWindow::ownName() const {
    const settings::Settings& s = *m_env.settings;
    // The server name is used only when serverUsrSrvName is set and srvMyName is not empty;
    // otherwise the owner is used. The result is CP949.
    return cp949::fromUtf8(s.serverUsrSrvName && !s.srvMyName.empty() ? s.srvMyName : s.owner);
}

Identity ChatWindow::ownIdentity() const {
    const settings::Settings& s = *m_env.settings;
    Identity me;
    // Settings loaded from the registry are cut already; one set since may not be.
    me.chatName = cp949::fromUtf8(settings::cutChatId(s.chatId.empty() ? s.owner : s.chatId));
    me.address = m_env.ownAddress.toStdString();
    me.name = ownName();
    me.email = cp949::fromUtf8(s.eMail);
    // A stored face outside the built-in range falls back to face 0.
    me.face = s.defChatFace >= 0 && s.defChatFace < kBuiltInFaces ? s.defChatFace : 0;
    return me;
}

std::optional<FaceImage> ChatWindow::ownFace() const {
    const settings::Settings& s = *m_env.settings;
    // Empty when no custom face is set, when its picture does not load, or when the conversion
    // yields nothing; the built-in face then stands alone.
    if (s.userChatFace < 0) return std::nullopt;
    const std::optional<QImage> image = iconFromFile(QString::fromStdString(s.chatFaceFile), s.userChatFace);
    if (!image) return std::nullopt;
    FaceImage face = faceFromImage(*image);
    return face.empty() ? std::nullopt : std::optional<FaceImage>(face);
}

// ---- Rooms -----------------------------------------------------------------------------------

bool ChatWindow::connected() const {
    // All three conditions must hold: a client exists, its socket is connected, and the chat
    // protocol has opened.
    return m_connection && m_connection->isConnected() && m_connection->endpointAs<ChatClient>().open();
}

bool ChatWindow::inOwnRoom() const {
    // An unset room address never counts as the own room.
    return !m_roomAddress.empty() && m_roomAddress == m_env.ownAddress.toStdString();
}

quint16 ChatWindow::localPort() const {
    return m_connection ? m_connection->localPort() : 0;
}

void ChatWindow::shutDown() {
    leaveRoom(false);
    m_capture.close();
}

void ChatWindow::joinOwnRoom() {
    joinRoom(m_env.ownAddress.toStdString(), cp949::fromUtf8(m_env.settings->owner));
}

void ChatWindow::joinRoom(const std::string& address, const std::string& name) {
    // Passes whether the last room refused entry as the moving flag. Leaving also bumps m_attempt,
    // and the new attempt number is taken after that.
    leaveRoom(m_refused);
    m_roomAddress = address;
    m_roomName = name;
    m_joining = true;
    const quint64 attempt = ++m_attempt;
    updateState();
    if (m_env.settings->checkPing && m_env.ping) {
        // The QPointer drops the answer if the window is gone. A changed m_attempt drops it if
        // another join or leave happened meanwhile.
        m_env.ping(address, [self = QPointer<ChatWindow>(this), attempt](bool answered) {
            if (!self || attempt != self->m_attempt) return;
            if (answered) return self->connectToRoom(attempt);
            self->m_joining = false;
            self->updateState();
            showMessage(text::kNoPeer, PromptIcon::Warning);
        });
        return;
    }
    connectToRoom(attempt);
}

void ChatWindow::connectToRoom(quint64 attempt) {
    // Each attempt gets its own client. It deletes itself on unreachable or finished, and finished
    // first drains its last events, such as a closing host, before the connection is dropped.
    auto* client =
        new peer::qt::PeerClient(std::make_unique<ChatClient>(ownIdentity(), ownFace(), m_env.joinTimeoutMs), this);
    m_connection = client;
    m_refused = false;
    connect(client, &peer::qt::PeerClient::connected, this, [this, attempt] { onConnected(attempt); });
    connect(client, &peer::qt::PeerClient::unreachable, this, [this, attempt] { onUnreachable(attempt); });
    connect(client, &peer::qt::PeerClient::unreachable, client, &QObject::deleteLater);
    connect(client, &peer::qt::PeerClient::stepped, this, &ChatWindow::onStepped);
    connect(client, &peer::qt::PeerClient::finished, this, [this] {
        onStepped();
        dropConnection();
    });
    connect(client, &peer::qt::PeerClient::finished, client, &QObject::deleteLater);
    client->start(m_env.ownAddress, m_roomAddress, m_env.chatPort);
}

void ChatWindow::onConnected(quint64 attempt) {
    if (attempt != m_attempt) return;
    m_joining = false;
    // The connection says its first words right after this signal: the room counts from then.
    later([this, attempt] {
        if (attempt != m_attempt) return;
        updateState();
        emit connectionChanged();
    });
}

void ChatWindow::onUnreachable(quint64 attempt) {
    if (attempt != m_attempt) return;
    // Cleared without abort, because the deleteLater connected in connectToRoom removes the
    // client.
    m_connection = nullptr;
    offerRetry(attempt);
}

// After a join that found no room: "재시도" joins again, otherwise the window stays unjoined.
void ChatWindow::offerRetry(quint64 attempt) {
    // Deferred so the question never runs inside a socket signal. A Yes reconnects under the same
    // attempt number; a No leaves the window unjoined.
    later([this, attempt] {
        if (attempt != m_attempt) return;
        m_joining = askYesNo(text::kRetry);
        updateState();
        if (m_joining) connectToRoom(attempt);
    });
}

void ChatWindow::onStepped() {
    if (!m_connection) return;
    // Drains every event the client collected since the last step.
    for (const ClientEvent& e : m_connection->endpointAs<ChatClient>().takeEvents()) handle(e);
}

void ChatWindow::handle(const ClientEvent& e) {
    switch (e.kind) {
    case ClientEvent::Kind::Notice: append(showNotice(e.text)); break;
    case ClientEvent::Kind::Line: append(showLine(m_roster, e.address, e.text)); break;
    case ClientEvent::Kind::Member: {
        const Roster::Change change = m_roster.apply(e.memberKind, e.who, e.customFace, e.face);
        // Only a newly added member is written to an open capture file.
        if (change == Roster::Change::Added && m_capture.isOpen() && !m_capture.write(captureParticipant(e.who)))
            later([] { showMessage(text::kCaptureFailed, PromptIcon::Warning); });
        refreshParticipants();
        break;
    }
    case ClientEvent::Kind::NoEntry:
        // Remembered so that the next joinRoom leaves this room as a move.
        m_refused = true;
        later([this] { roomFull(); });
        break;
    case ClientEvent::Kind::Refused: append(showNotice(cp949::fromUtf8(text::kRefused))); break;
    case ClientEvent::Kind::HostClosing:
        // The connection is dropped at once, and the message box comes later, outside the socket
        // signal.
        dropConnection();
        later([this] { hostClosed(); });
        break;
    case ClientEvent::Kind::Broken:
    case ClientEvent::Kind::Lost: dropConnection(); break;
    case ClientEvent::Kind::NoAnswer: // a desktop that took the connection but hosts no room
        dropConnection();
        offerRetry(m_attempt);
        break;
    }
}

void ChatWindow::leaveRoom(bool moving) {
    // Every pending ping answer, retry or connected signal checks m_attempt, so bumping it
    // discards them all.
    ++m_attempt; // outcomes of what is left behind are stale now
    m_joining = false;
    peer::qt::PeerClient* client = m_connection;
    m_connection = nullptr;
    if (client) {
        client->disconnect(this);
        if (client->isConnected()) {
            // A connected client sends its leave message, marked as a move or not. An unconnected
            // one is aborted and deleted without any words.
            client->endpointAs<ChatClient>().leave(moving);
            client->setParent(nullptr); // lives until its last words are out, then goes
            client->flush();
        } else {
            client->abort();
            client->deleteLater();
        }
    }
    m_refused = false;
    m_roster.clear();
    refreshParticipants();
    updateState();
}

void ChatWindow::dropConnection() {
    // Unlike leaveRoom, this sends no goodbye, keeps m_attempt, and always announces
    // connectionChanged.
    if (m_connection) {
        m_connection->disconnect(this);
        m_connection->abort();
    }
    m_connection = nullptr;
    m_joining = false;
    m_roster.clear();
    refreshParticipants();
    updateState();
    emit connectionChanged();
}

void ChatWindow::roomFull() {
    // The own room is never treated as full. Otherwise the room address and name are cleared, so
    // the title shows no room.
    if (inOwnRoom()) return;
    leaveRoom(true);
    m_roomAddress.clear();
    m_roomName.clear();
    updateState();
    emit connectionChanged();
    showMessage(text::kRoomFull, PromptIcon::Warning);
}

void ChatWindow::hostClosed() {
    showMessage(cp949::toUtf8(format949(text::kHostEnded, {text::kProductName})), PromptIcon::Warning);
    m_capture.close();
    hide();
    emit closed();
}

// ---- What the room's host asks ---------------------------------------------------------------

bool ChatWindow::admitNewcomer(const Identity& who) {
    // Returns whether the newcomer may enter. While this window sits in another room, anyone
    // joining the room hosted here is let in with a notice. Otherwise an unlocked room admits
    // everyone, and a locked one asks.
    if (connected() && !inOwnRoom()) {
        notice(">>> !!!");
        // The particle is chosen from the UTF-8 form of the name, then converted back to CP949
        // like the other values.
        const std::string particle = cp949::fromUtf8(hangul::subjectParticle(cp949::toUtf8(who.chatName)));
        append(showNotice(format949(">>> 지금 본인의 PC로 %s(%s)%s 연결 했습니다.", {who.chatName, who.address, particle})));
        notice(">>> 연결한 사람은 현재 본인과 대화를 할 수 없습니다.");
        notice(">>> !!!");
        return true;
    }
    if (!m_locked) return true;
    return askYesNo(cp949::toUtf8(format949(text::kAdmit, {who.chatName, who.address})));
}

void ChatWindow::showInvitation(const Invitation& inv) {
    append(showNotice(format949(">>> '%s(%s)'에서 대화를 초대 했습니다.", {inv.inviterName, inv.inviterAddress})));
    append(showNotice(format949(">>> 대화하고 있는곳은 '%s(%s)'입니다.", {inv.roomName, inv.roomAddress})));
    // The empty notice leaves a blank row after the two lines.
    append(showNotice({}));
}

// ---- Commands --------------------------------------------------------------------------------

void ChatWindow::changeConnection() {
    ConnectDialog dialog(fromCp949(m_roomAddress), fromCp949(m_roomName), this);
    if (runDialog(dialog) != QDialog::Accepted) return;
    // The dialog's UTF-8 texts go back to CP949, the form m_roomAddress and m_roomName are kept
    // in.
    joinRoom(cp949::fromUtf8(dialog.address().toStdString()), cp949::fromUtf8(dialog.name().toStdString()));
}

void ChatWindow::invite() {
    if (!connected()) return showMessage(text::kConnectFirst, PromptIcon::Warning);
    // A cancelled dialog leaves the list empty, so no invitation is sent.
    std::vector<Invitee> people;
    if (m_env.chooseInvitees) {
        people = m_env.chooseInvitees(this);
    } else {
        ConnectDialog dialog({}, {}, this, QStringLiteral("초대 선택"));
        if (runDialog(dialog) == QDialog::Accepted)
            people.push_back({cp949::fromUtf8(dialog.name().toStdString()), cp949::fromUtf8(dialog.address().toStdString())});
    }
    // One invitation names both this desktop and the current room. It is built once and sent to
    // every invitee whose address is not empty.
    const Invitation inv{ownName(), m_env.ownAddress.toStdString(), m_roomName, m_roomAddress};
    for (const Invitee& who : people) {
        if (who.address.empty()) continue;
        if (m_env.settings->checkPing && m_env.ping) {
            m_env.ping(who.address, [self = QPointer<ChatWindow>(this), inv, who](bool answered) {
                if (!self) return;
                if (!answered) return showMessage(text::kNoPeer, PromptIcon::Warning);
                self->sendInvitation(inv, who);
            });
            continue;
        }
        sendInvitation(inv, who);
    }
}

void ChatWindow::sendInvitation(const Invitation& inv, const Invitee& invitee) {
    const std::string name = invitee.name;
    // Each invitation gets its own client, which deletes itself on unreachable or finished. A
    // retry builds a new one by calling this again.
    auto* sender = new peer::qt::PeerClient(std::make_unique<InviteSender>(inv), this);
    connect(sender, &peer::qt::PeerClient::connected, this, [this, name] { append(showNotice(format949(text::kInvited, {name}))); });
    connect(sender, &peer::qt::PeerClient::unreachable, sender, &QObject::deleteLater);
    connect(sender, &peer::qt::PeerClient::unreachable, this, [this, inv, invitee, name] {
        later([this, inv, invitee, name] {
            if (askYesNo(text::kRetry)) return sendInvitation(inv, invitee);
            append(showNotice(format949(text::kNotInvited, {name})));
        });
    });
    connect(sender, &peer::qt::PeerClient::finished, sender, &QObject::deleteLater);
    sender->start(m_env.ownAddress, invitee.address, m_env.chatPort);
}

void ChatWindow::setLocked(bool locked) {
    m_locked = locked;
    // The check keeps the menu item and m_locked in step when this is called directly rather than
    // from the menu.
    if (m_lockAction->isChecked() != locked) m_lockAction->setChecked(locked);
}

void ChatWindow::whisperTo(const std::string& address) {
    // Only a member of the current roster can be whispered to.
    if (!m_roster.find(address)) return;
    m_whisperTarget = address;
    updateState();
}

void ChatWindow::stopWhisper() {
    m_whisperTarget.clear();
    updateState();
}

void ChatWindow::toggleCapture() {
    // A second use closes an open capture file.
    if (m_capture.isOpen()) {
        m_capture.close();
        return updateState();
    }
    QString file;
    if (m_env.chooseCaptureFile) {
        file = m_env.chooseCaptureFile(this);
    } else {
        QFileDialog dialog(this, QStringLiteral("갈무리 파일 저장"), QString(), QStringLiteral("텍스트 파일(*.txt)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        dialog.setOption(QFileDialog::DontConfirmOverwrite); // the capture appends
        if (runDialog(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) file = dialog.selectedFiles().front();
    }
    if (file.isEmpty()) return updateState();
    if (!m_capture.open(file.toStdString())) {
        showMessage(text::kCannotCreate, PromptIcon::Warning);
        return updateState();
    }
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    const QString amPm = now.time().hour() < 12 ? locale.amText() : locale.pmText();
    // The header holds the short date, the AM or PM text, the time as h:mm:ss, and the current
    // roster.
    const std::string header =
        captureHeader(locale.toString(now.date(), QLocale::ShortFormat).toStdString(), amPm.toStdString(),
                      locale.toString(now.time(), QStringLiteral("h:mm:ss")).toStdString(), m_roster.list());
    // A failed header write warns, but the file stays open and later lines still try to write.
    if (!m_capture.write(header)) showMessage(text::kCaptureFailed, PromptIcon::Warning);
    updateState();
}

void ChatWindow::exitChat() {
    // Confirmation is asked only when this desktop hosts the room, is connected, and the roster
    // has more than one entry.
    if (m_roster.size() > 1 && inOwnRoom() && connected() && !askYesNo(text::kOthersStay)) return;
    leaveRoom(false);
    m_capture.close();
    hide();
    emit closed();
}

void ChatWindow::copySelection() {
    QStringList lines;
    for (int i = 0; i < m_conversation->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_conversation->topLevelItem(i);
        if (!item->isSelected()) continue;
        // Copies row by row, wrapped pieces included. A spanned notice gives its text; a
        // continuation row with no name gives its text alone; any other row gives "name: text".
        lines << (item->isFirstColumnSpanned() ? item->text(0)
                  : item->text(0).isEmpty()    ? item->text(1)
                                               : item->text(0) + QStringLiteral(": ") + item->text(1));
    }
    if (!lines.isEmpty()) QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

void ChatWindow::selectAll() {
    m_conversation->selectAll();
}

void ChatWindow::changeIdentity() {
    const settings::Settings& s = *m_env.settings;
    // The dialog starts from the stored settings. ownIdentity and ownFace read m_env.settings
    // afterwards, so what is sent is whatever setLook left there.
    const ChatLook before{QString::fromStdString(s.chatId), s.defChatFace, s.userChatFace,
                          QString::fromStdString(s.chatFaceFile)};
    IdentityDialog dialog(before, m_env.chooseIconFile, this);
    if (runDialog(dialog) != QDialog::Accepted) return;
    if (m_env.setLook) m_env.setLook(dialog.look());
    if (!connected()) return;
    m_connection->endpointAs<ChatClient>().changeIdentity(ownIdentity(), ownFace());
    m_connection->flush();
}

void ChatWindow::changeFont() {
    std::optional<QFont> font;
    if (m_env.chooseFont) {
        font = m_env.chooseFont(this, m_conversation->font());
    } else {
        QFontDialog dialog(m_conversation->font(), this);
        if (runDialog(dialog) == QDialog::Accepted) font = dialog.selectedFont();
    }
    // Only the font changes; rows already shown keep the wrapping they got.
    if (font) m_conversation->setFont(*font);
}

void ChatWindow::editQuickTexts() {
    QuickTextDialog dialog(m_env.settings->chatFunc, this);
    if (runDialog(dialog) != QDialog::Accepted) return;
    if (m_env.setQuickTexts) m_env.setQuickTexts(dialog.texts());
}

void ChatWindow::setUsersShown(bool shown) {
    m_participants->setVisible(shown);
    if (m_usersAction->isChecked() != shown) m_usersAction->setChecked(shown);
}

void ChatWindow::mailTo(const std::string& address) {
    const Participant* p = m_roster.find(address);
    if (!p || p->who.email.empty()) return;
    const QUrl url(QStringLiteral("mailto:") + fromCp949(p->who.email));
    if (m_env.openUrl)
        m_env.openUrl(url);
    else
        QDesktopServices::openUrl(url);
}

void ChatWindow::showDetails(const std::string& address) {
    const Participant* p = m_roster.find(address);
    if (!p) return;
    append(showNotice(format949(">>> %s의 정보", {p->who.chatName})));
    append(showNotice(format949(">>> IP : %s", {p->who.address})));
    append(showNotice(format949(">>> 이름 : %s", {p->who.name})));
    append(showNotice(format949(">>> 전자우편 : %s", {p->who.email})));
}

void ChatWindow::sendInput() {
    const QString typed = m_input->text();
    if (typed.isEmpty() || !connected()) return;
    ChatClient& client = m_connection->endpointAs<ChatClient>();
    const std::string said = cp949::fromUtf8(typed.toStdString());
    // A whisper is sent only while its target is still in the roster; otherwise the text goes to
    // everyone. The own whisper is shown locally from the line whisper() returns, with the custom
    // face decoded for display.
    if (!m_whisperTarget.empty() && m_roster.find(m_whisperTarget)) {
        const std::string line = client.whisper(m_whisperTarget, said);
        Participant me{ownIdentity(), nullptr};
        if (const std::optional<FaceImage> face = ownFace())
            if (std::optional<FacePixels> pixels = decodeFace(*face))
                me.customFace = std::make_shared<const FacePixels>(std::move(*pixels));
        append(showOwnWhisper(me, line));
    } else {
        client.say(said);
    }
    m_connection->flush();
    // The input is cleared only after sending. When disconnected, the text stays.
    m_input->clear();
}

void ChatWindow::sendQuickText(int key) {
    if (key < 0 || key >= 12 || !connected()) return;
    ChatClient& client = m_connection->endpointAs<ChatClient>();
    // Each stored line becomes a separate say. CRs are stripped and empty lines skipped, so
    // "hi\r\n\r\nbye" sends two lines.
    const QStringList lines = QString::fromStdString(m_env.settings->chatFunc[size_t(key)]).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line.remove(QLatin1Char('\r'));
        if (!line.isEmpty()) client.say(cp949::fromUtf8(line.toStdString()));
    }
    m_connection->flush();
}

void ChatWindow::goAway() {
    hide();
    if (!connected()) return;
    // The window hides in every case; the away text is sent only when connected.
    m_connection->endpointAs<ChatClient>().say(cp949::fromUtf8(text::kAway));
    m_connection->flush();
}

// ---- Showing ---------------------------------------------------------------------------------

void ChatWindow::notice(const std::string& utf8) {
    append(showNotice(cp949::fromUtf8(utf8)));
}

void ChatWindow::append(const ShownLine& line) {
    // The capture gets the line before it is shown. A failed write warns later, so no message box
    // opens inside a socket signal.
    if (m_capture.isOpen() && !m_capture.write(captureLine(line)))
        later([] { showMessage(text::kCaptureFailed, PromptIcon::Warning); });
    const QString name = oneLine(fromCp949(line.name));
    const QString body = oneLine(fromCp949(line.text));
    // A notice has no speaker: it takes the whole row instead of starting under the text column
    // behind an empty name.
    const bool notice = name.isEmpty() && !line.hasFace;
    const int column = notice ? 0 : 1;
    const QFontMetrics metrics(m_conversation->font());
    // A notice spans both columns, so the first column's width is added. 60 px is the floor when
    // the window is narrow.
    const int width = std::max(60, textColumnWidth() + (notice ? m_conversation->columnWidth(0) : 0));
    const std::vector<std::u16string> pieces =
        wrapText(body.toStdU16String(), width, [&metrics](std::u16string_view s) {
            // Widths are measured with the current font, the same one the rows are drawn in.
            return metrics.horizontalAdvance(QString(reinterpret_cast<const QChar*>(s.data()), qsizetype(s.size())));
        });
    for (size_t i = 0; i < pieces.size(); ++i) {
        auto* item = new QTreeWidgetItem(m_conversation);
        item->setFirstColumnSpanned(notice);
        if (i == 0) {
            // Only the first row carries the name, the face and the whole unwrapped text.
            // Continuation rows hold just their piece.
            item->setData(column, Qt::UserRole, body); // the whole line, for the logical view
            if (!notice) item->setText(0, name);
            if (line.hasFace) item->setIcon(0, QIcon(facePixmap(line)));
        }
        item->setText(column, QString::fromStdU16String(pieces[i]));
        if (line.whisper) item->setForeground(1, QColor(0x80, 0x20, 0x80));
    }
    while (m_conversation->topLevelItemCount() > kMaxLines) delete m_conversation->takeTopLevelItem(0);
    m_conversation->scrollToBottom();
}

int ChatWindow::textColumnWidth() const {
    // A window not shown yet has no laid-out list: its size then follows from the window's.
    int list = m_conversation->viewport()->width();
    if (!m_conversation->isVisible())
        list = width() - 16 - (m_participants->isVisibleTo(this) ? m_participants->minimumWidth() : 0);
    return list - m_conversation->columnWidth(0) - 12;
}

QStringList ChatWindow::shownRows() const {
    QStringList out;
    for (int i = 0; i < m_conversation->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_conversation->topLevelItem(i);
        // One entry per shown row: a notice is its text, and any other row is the name, a tab, and
        // its piece.
        out << (item->isFirstColumnSpanned() ? item->text(0) : item->text(0) + QLatin1Char('\t') + item->text(1));
    }
    return out;
}

QStringList ChatWindow::shownLines() const {
    QStringList out;
    for (int i = 0; i < m_conversation->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_conversation->topLevelItem(i);
        const bool notice = item->isFirstColumnSpanned();
        const int column = notice ? 0 : 1;
        const QVariant whole = item->data(column, Qt::UserRole);
        // A continuation row whose first row went out of the list stands alone.
        if (!whole.isValid() && i > 0) continue;
        const QString text = whole.isValid() ? whole.toString() : item->text(column);
        out << (notice ? text : item->text(0) + QLatin1Char('\t') + text);
    }
    return out;
}

void ChatWindow::refreshParticipants() {
    // Rebuilt from the roster on each change. A whisper target who has left is forgotten.
    m_participants->clear();
    for (const Participant& p : m_roster.list()) {
        auto* item = new QListWidgetItem(QIcon(faceOf(p.who.face, p.customFace.get())), oneLine(fromCp949(p.who.chatName)),
                                         m_participants);
        item->setData(Qt::UserRole, QString::fromStdString(p.who.address));
        item->setToolTip(oneLine(fromCp949(p.who.name + " (" + p.who.address + ")")));
    }
    if (!m_whisperTarget.empty() && !m_roster.find(m_whisperTarget)) m_whisperTarget.clear();
    updateState();
}

void ChatWindow::updateState() {
    const bool on = connected();
    setWindowTitle(on ? QStringLiteral("VelSimpleChat (%1-%2)").arg(fromCp949(m_roomName), fromCp949(m_roomAddress))
                      : QStringLiteral("VelSimpleChat (\?\?-\?\?)"));
    // Typing is possible only while connected.
    m_input->setEnabled(on);
    const Participant* target = m_whisperTarget.empty() ? nullptr : m_roster.find(m_whisperTarget);
    m_whisperLabel->setText(target ? QStringLiteral(">@") + oneLine(fromCp949(target->who.chatName)) : QString());
    m_whisperLabel->setVisible(target != nullptr);
    if (m_whisperOffAction) m_whisperOffAction->setEnabled(target != nullptr);
    if (m_captureAction) m_captureAction->setChecked(m_capture.isOpen());
}

// ---- Window ----------------------------------------------------------------------------------

void ChatWindow::closeEvent(QCloseEvent* event) {
    // The close is ignored so Qt does not close the window; exitChat decides whether to leave, and
    // then hides it.
    event->ignore();
    exitChat();
}

void ChatWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The restore is deferred until after the state-change event has been handled.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        later([this] { setWindowState(windowState() & ~Qt::WindowMinimized); }); // never minimised
}

int ChatWindow::runDialog(QDialog& dialog) {
    // An injected execDialog replaces exec, so no modal loop runs in that case.
    if (m_env.execDialog) return m_env.execDialog(dialog);
    dm::qt::ModalScope modal;
    return dialog.exec();
}

void ChatWindow::later(std::function<void()> step) {
    // Runs after the current event returns, and is dropped if the window is destroyed first, since
    // the window is the timer's context.
    QTimer::singleShot(0, this, std::move(step));
}

} // namespace dm::chat::qt
