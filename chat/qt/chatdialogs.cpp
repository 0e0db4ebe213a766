// SPDX-License-Identifier: MIT
#include "chat/qt/chatdialogs.h"

#include "chat/qt/faces.h"
#include "platform/cp949.h"
#include "platform/prompter.h"
#include "platform/qt/dialogbuttons.h"
#include "platform/qt/modalcounter.h"
#include "shell/settings/settings.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dm::chat::qt {
namespace {

// Stored next to Qt::UserRole on every face item, which holds the index within its own group;
// accept() reads this role first to decide whether the selection sets defChatFace or userChatFace.
constexpr int kCustomFaceRole = Qt::UserRole + 1; // -1: built in; else the picture's index

// Invitation names and addresses arrive as CP949 bytes; Qt widgets need UTF-8, so they pass
// through here before being shown.
QString fromCp949(const std::string& text) {
    return QString::fromStdString(cp949::toUtf8(text));
}

} // namespace

// Returns the message of the first failing check, or an empty string. cutChatId serves as the
// test: any name that cutting would change holds a character it stops at, so the set of forbidden
// characters is exactly what that function cuts on.
QString chatNameProblem(const QString& chatName) {
    if (chatName.isEmpty()) return QStringLiteral("대화명이 없습니다. 입력 바랍니다.");
    // QString::toStdString gives UTF-8, the form cutChatId is called with here.
    const std::string utf8 = chatName.toStdString();
    if (settings::cutChatId(utf8) != utf8) return QStringLiteral("대화명에는 공백, '\\' ':' '\"'는 사용할 수 없습니다.");
    return {};
}

// ---- ConnectDialog ---------------------------------------------------------------------------

ConnectDialog::ConnectDialog(const QString& address, const QString& name, QWidget* parent, const QString& title)
    : QDialog(parent), m_address(new QLineEdit(address, this)), m_name(new QLineEdit(name, this)) {
    setWindowTitle(title);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("IP 주소 :"), m_address);
    form->addRow(QStringLiteral("이름 :"), m_name);
    form->addRow(dm::qt::okCancelButtons(this));
    // These caps limit only what can be typed; address() and name() trim surrounding spaces
    // afterwards.
    m_address->setMaxLength(255);
    m_name->setMaxLength(127);
}

QString ConnectDialog::address() const {
    // Trimmed, so an address of only spaces counts as empty and accept() refuses it.
    return m_address->text().trimmed();
}

QString ConnectDialog::name() const {
    return m_name->text().trimmed();
}

void ConnectDialog::accept() {
    // An empty address puts the focus back on its field and skips QDialog::accept, so the dialog
    // stays open; an empty name is accepted.
    if (address().isEmpty()) return m_address->setFocus();
    QDialog::accept();
}

// ---- IdentityDialog --------------------------------------------------------------------------

IdentityDialog::IdentityDialog(const ChatLook& look, std::function<QString(QWidget*)> chooseIconFile, QWidget* parent)
    : QDialog(parent), m_look(look), m_chooseIconFile(std::move(chooseIconFile)), m_name(new QLineEdit(look.chatName, this)),
      m_faces(new QListWidget(this)) {
    setWindowTitle(QStringLiteral("대화명, 얼굴 바꾸기"));
    m_name->setMaxLength(254);
    // A static icon grid with fixed cells: every face keeps its place as the list is resized or
    // refilled.
    m_faces->setViewMode(QListView::IconMode);
    m_faces->setIconSize(QSize(kFaceSize, kFaceSize));
    m_faces->setMovement(QListView::Static);
    m_faces->setResizeMode(QListView::Adjust);
    m_faces->setGridSize(QSize(72, 64));
    m_faces->setMinimumSize(420, 220);
    auto* iconButton = new QPushButton(QStringLiteral("아이콘 파일 선택"), this);
    connect(iconButton, &QPushButton::clicked, this, &IdentityDialog::chooseIconFile);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("대화명 :"), m_name);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("얼굴 :"), this));
    layout->addWidget(m_faces);
    auto* row = new QHBoxLayout;
    row->addWidget(iconButton);
    row->addStretch();
    row->addWidget(dm::qt::okCancelButtons(this));
    layout->addLayout(row);
    // Runs after m_look is copied, so the look passed in decides the initial selection.
    fillFaces();
}

void IdentityDialog::fillFaces() {
    // Rebuilds the whole list: the built-in faces first, then the pictures of the icon file. A
    // built-in face is highlighted only while userChatFace is negative; otherwise the picture
    // whose file index equals userChatFace is. If that picture does not load, or the index is past
    // the file's count, nothing is selected.
    m_faces->clear();
    for (int i = 0; i < kBuiltInFaces; ++i) {
        auto* item = new QListWidgetItem(QIcon(builtInFace(i)), QStringLiteral("얼굴 %1").arg(i + 1), m_faces);
        item->setData(Qt::UserRole, i);
        item->setData(kCustomFaceRole, -1);
        if (m_look.userChatFace < 0 && i == m_look.defChatFace) m_faces->setCurrentItem(item);
    }
    // With no icon file set, the file is never asked for a count and only the built-in faces are
    // listed.
    const int pictures = m_look.chatFaceFile.isEmpty() ? 0 : iconCount(m_look.chatFaceFile);
    for (int i = 0; i < pictures; ++i) {
        const std::optional<QImage> image = iconFromFile(m_look.chatFaceFile, i);
        // A picture that fails to load is skipped, but the labels keep the file's numbering, so
        // pictures 1 and 3 can appear without 2.
        if (!image) continue;
        auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(*image)), QStringLiteral("그림 %1").arg(i + 1), m_faces);
        // For pictures both roles hold the file index; kCustomFaceRole being non-negative is what
        // marks the item as a picture.
        item->setData(Qt::UserRole, i);
        item->setData(kCustomFaceRole, i);
        if (i == m_look.userChatFace) m_faces->setCurrentItem(item);
    }
}

void IdentityDialog::chooseIconFile() {
    // The injected chooser is used when one is given; otherwise a Qt open dialog runs inside a
    // ModalScope and starts at the current icon file.
    QString file;
    if (m_chooseIconFile) {
        file = m_chooseIconFile(this);
    } else {
        dm::qt::ModalScope modal;
        file = QFileDialog::getOpenFileName(this, QStringLiteral("아이콘 파일 선택"), m_look.chatFaceFile,
                                            QStringLiteral("아이콘 파일 ( EXE, DLL, ICL, ICO ) (*.exe *.dll *.icl *.ico)"));
    }
    // Cancelling leaves the look and the list unchanged.
    if (file.isEmpty()) return;
    // A file counts as usable only when it reports at least one picture and picture 0 actually
    // loads; otherwise the previous file stays.
    if (iconCount(file) == 0 || !iconFromFile(file, 0)) {
        showMessage("아이콘 지정이 안됩니다...\n", PromptIcon::Warning);
        return;
    }
    m_look.chatFaceFile = file;
    // A new file selects its first picture, so fillFaces highlights picture 0 and the custom face
    // now wins over the built-in one.
    m_look.userChatFace = 0;
    fillFaces();
}

void IdentityDialog::accept() {
    // The name is checked as typed, without trimming, so spaces at either end reach
    // chatNameProblem.
    const QString name = m_name->text();
    if (const QString problem = chatNameProblem(name); !problem.isEmpty()) {
        showMessage(problem.toStdString(), PromptIcon::Warning);
        m_name->setFocus();
        return;
    }
    m_look.chatName = name;
    // With no current item, the face fields keep whatever they held, including a picture chosen
    // through a new icon file.
    if (const QListWidgetItem* item = m_faces->currentItem()) {
        const int custom = item->data(kCustomFaceRole).toInt();
        if (custom < 0) {
            // Choosing a built-in face resets userChatFace to -1 so a custom picture no longer
            // overrides it. Choosing a picture leaves defChatFace unchanged.
            m_look.defChatFace = item->data(Qt::UserRole).toInt();
            m_look.userChatFace = -1;
        } else {
            m_look.userChatFace = custom;
        }
    }
    QDialog::accept();
}

// ---- QuickTextDialog -------------------------------------------------------------------------

QuickTextDialog::QuickTextDialog(const std::array<std::string, 12>& texts, QWidget* parent)
    : QDialog(parent), m_keys(new QListWidget(this)), m_text(new QPlainTextEdit(this)) {
    setWindowTitle(QStringLiteral("단축키 설정"));
    for (size_t i = 0; i < texts.size(); ++i) {
        // Stored texts end lines in CRLF; the editor works in LF. For example, "hi\r\nyo" is
        // edited as "hi\nyo".
        m_texts[i] = QString::fromStdString(texts[i]).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        m_keys->addItem(QStringLiteral("F%1").arg(i + 1));
    }
    m_keys->setFixedWidth(64);
    m_text->setMinimumSize(320, 200);
    // Connected before setCurrentRow(0), so that call runs showKey and fills the editor with F1's
    // text.
    connect(m_keys, &QListWidget::currentRowChanged, this, &QuickTextDialog::showKey);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(m_keys);
    row->addWidget(m_text);
    layout->addLayout(row);
    layout->addWidget(dm::qt::okCancelButtons(this));
    m_keys->setCurrentRow(0);
}

void QuickTextDialog::showKey(int key) {
    // The editor's text is saved into the slot of the key that was shown before the new key's text
    // replaces it. m_current starts at -1, so the first call saves nothing.
    if (m_current >= 0) m_texts[size_t(m_current)] = m_text->toPlainText();
    m_current = key;
    if (key >= 0) m_text->setPlainText(m_texts[size_t(key)]);
}

std::array<std::string, 12> QuickTextDialog::texts() const {
    std::array<std::string, 12> out;
    for (size_t i = 0; i < out.size(); ++i) {
        // Edits to the key still on screen have not been saved into m_texts yet, and a const
        // method cannot run showKey, so that key is read from the editor directly.
        QString text = int(i) == m_current ? m_text->toPlainText() : m_texts[i];
        // Converts LF back to CRLF, so "a\nb" becomes "a\r\nb" again.
        out[i] = text.replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toStdString();
    }
    return out;
}

// ---- InvitationDialog ------------------------------------------------------------------------

InvitationDialog::InvitationDialog(QWidget* parent) : QDialog(parent), m_list(new QTreeWidget(this)) {
    setWindowTitle(QStringLiteral("대화 초청 요청"));
    auto* text = new QLabel(QStringLiteral("다음 분으로부터 채팅 요청이 있었습니다.  채팅을 하고자 할 경우 초청한 사람을 선택한 다음 "
                                           "예를 클릭하면 됩니다. 선택 하지 않은 경우 마지막 사람을 선택합니다."),
                            this);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    m_list->setHeaderLabels({QStringLiteral("초청한 사람"), QStringLiteral("IP 주소")});
    m_list->setRootIsDecorated(false);
    m_list->header()->resizeSection(0, 180);
    m_list->setMinimumSize(360, 140);
    auto* buttons = new QDialogButtonBox(this);
    connect(buttons->addButton(QStringLiteral("예"), QDialogButtonBox::YesRole), &QPushButton::clicked, this,
            &InvitationDialog::answerYes);
    connect(buttons->addButton(QStringLiteral("아니오"), QDialogButtonBox::NoRole), &QPushButton::clicked, this,
            &QDialog::reject);
    // A double click answers Yes with the clicked row, which is current and selected at that
    // point.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &InvitationDialog::answerYes);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    // finished fires on both accept and reject. Clearing both containers together keeps list rows
    // and m_invitations index-aligned, and the next batch starts empty.
    connect(this, &QDialog::finished, this, [this] {
        m_list->clear();
        m_invitations.clear();
    });
}

void InvitationDialog::addInvitation(const Invitation& invitation) {
    // Anyone on the network can send invitations: the list keeps the latest ones only.
    if (m_invitations.size() >= size_t(kMaxInvitations)) {
        m_invitations.erase(m_invitations.begin());
        delete m_list->takeTopLevelItem(0);
    }
    m_invitations.push_back(invitation);
    new QTreeWidgetItem(m_list, {fromCp949(invitation.inviterName), fromCp949(invitation.inviterAddress)});
}

void InvitationDialog::answerYes() {
    if (m_invitations.empty()) return reject();
    QTreeWidgetItem* current = m_list->currentItem();
    // A row counts only when the current item is also selected; otherwise the newest invitation,
    // at the back, is taken.
    const int row = current && current->isSelected() ? m_list->indexOfTopLevelItem(current) : -1;
    // Copied before accept(), because accept emits finished and the handler above clears
    // m_invitations. The signal is emitted after the dialog has closed.
    const Invitation chosenOne = m_invitations[row >= 0 ? size_t(row) : m_invitations.size() - 1];
    accept();
    emit chosen(chosenOne);
}

} // namespace dm::chat::qt
