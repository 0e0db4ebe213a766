// SPDX-License-Identifier: MIT
#include "shell/app/soundchooser.h"

#include "platform/prompter.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dm::app {
namespace {

QString qs(const std::string& utf8) { return QString::fromStdString(utf8); }

// The filter offers both cases of the .wav extension and all files; a cancelled dialog returns an
// empty string.
QString askWavFile(QWidget* parent, const QString& current) {
    return QFileDialog::getOpenFileName(parent, QStringLiteral("소리 파일 선택"), current,
                                        QStringLiteral("소리 파일 (*.wav *.WAV);;모든 파일 (*)"));
}

} // namespace

SoundChooser::SoundChooser(reg::Store& store, SoundBackend& backend, QWidget* parent)
    : QDialog(parent), m_store(store), m_backend(backend), m_events(new QTreeWidget(this)), m_file(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("소리 변경"));
    // The default asker shows the real file dialog; setFileAsker replaces it.
    m_askFile = [this](const QString& current) { return askWavFile(this, current); };

    m_events->setObjectName(QStringLiteral("Events"));
    m_events->setColumnCount(2);
    m_events->setHeaderLabels({QStringLiteral("이벤트"), QStringLiteral("소리 파일")});
    m_events->setRootIsDecorated(false);
    m_events->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // Row i stands for kSoundEvents[i]; selectedEvent, fileOf and setFileOf depend on that order.
    // Column 1 starts with the file stored for the event.
    for (SoundEvent e : kSoundEvents)
        new QTreeWidgetItem(m_events, {qs(soundEventLabel(e)), qs(soundFileFor(store, e))});
    m_file->setObjectName(QStringLiteral("File"));

    auto* browseButton = new QPushButton(QStringLiteral("찾아보기..."), this);
    auto* playButton = new QPushButton(QStringLiteral("재생"), this);
    auto* stopButton = new QPushButton(QStringLiteral("정지"), this);
    auto* noneButton = new QPushButton(QStringLiteral("없음"), this);
    playButton->setObjectName(QStringLiteral("Play"));
    connect(browseButton, &QPushButton::clicked, this, &SoundChooser::browse);
    connect(playButton, &QPushButton::clicked, this, &SoundChooser::playSelected);
    connect(stopButton, &QPushButton::clicked, this, [this] { m_backend.stop(); });
    // clear() does not emit textEdited, so the row is emptied by calling fieldEdited directly.
    connect(noneButton, &QPushButton::clicked, this, [this] { m_file->clear(); fieldEdited({}); });
    // textEdited rather than textChanged: the setText in selectionChanged does not write back into
    // the row, only the user's typing does.
    connect(m_file, &QLineEdit::textEdited, this, &SoundChooser::fieldEdited);
    connect(m_events, &QTreeWidget::currentItemChanged, this, &SoundChooser::selectionChanged);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &SoundChooser::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SoundChooser::reject);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("소리 :"), this));
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browseButton);
    auto* playRow = new QHBoxLayout;
    playRow->addWidget(playButton);
    playRow->addWidget(stopButton);
    playRow->addWidget(noneButton);
    playRow->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("이벤트를 고르고 그 때 들릴 WAV 파일을 지정합니다."), this));
    layout->addWidget(m_events);
    layout->addLayout(fileRow);
    layout->addLayout(playRow);
    layout->addWidget(buttons);
    resize(460, 300);
    // The selection signals are already connected, so selecting the first row fills the field with
    // that row's file.
    m_events->setCurrentItem(m_events->topLevelItem(0));
    // finished comes on OK and on Cancel alike.
    connect(this, &QDialog::finished, this, [this] { m_backend.stop(); }); // no sound outlives the dialog
}

SoundEvent SoundChooser::selectedEvent() const {
    const int row = m_events->indexOfTopLevelItem(m_events->currentItem());
    // With no current row (index -1) the first event is used.
    return kSoundEvents[size_t(row < 0 ? 0 : row)];
}

QString SoundChooser::fileOf(SoundEvent event) const {
    for (size_t i = 0; i < kSoundEvents.size(); ++i)
        if (kSoundEvents[i] == event) return m_events->topLevelItem(int(i))->text(1);
    return {};
}

void SoundChooser::setFileOf(SoundEvent event, const QString& file) {
    for (size_t i = 0; i < kSoundEvents.size(); ++i)
        if (kSoundEvents[i] == event) m_events->setCurrentItem(m_events->topLevelItem(int(i)));
    m_file->setText(file);
    fieldEdited(file);
}

void SoundChooser::selectionChanged() {
    const QTreeWidgetItem* item = m_events->currentItem();
    // With no current row the field is emptied.
    m_file->setText(item ? item->text(1) : QString());
}

void SoundChooser::fieldEdited(const QString& text) {
    // The row keeps the trimmed text while the field keeps what was typed: " a.wav " stays in the
    // field but the row holds "a.wav".
    if (QTreeWidgetItem* item = m_events->currentItem()) item->setText(1, text.trimmed());
}

void SoundChooser::browse() {
    // The file dialog opens at the selected event's current file; an empty answer (cancelled)
    // changes nothing.
    const QString chosen = m_askFile(fileOf(selectedEvent()));
    if (!chosen.isEmpty()) setFileOf(selectedEvent(), chosen);
}

void SoundChooser::playSelected() {
    // Stopping first ends any earlier sound even when the selected row has no file.
    m_backend.stop();
    const QString file = fileOf(selectedEvent());
    if (!file.isEmpty()) m_backend.play(file.toStdString(), false); // once, even the alarm
}

void SoundChooser::accept() {
    // Files are collected in kSoundEvents order, with an empty string for an event that has no
    // sound.
    std::array<std::string, kSoundEvents.size()> files;
    for (size_t i = 0; i < kSoundEvents.size(); ++i) files[i] = fileOf(kSoundEvents[i]).toStdString();
    // On a failed write the error is shown and the dialog stays open, so the user's choices are
    // not lost.
    if (!setSoundFiles(m_store, files)) {
        showError("RegDB에 정보를 추가할 수 없습니다.");
        return;
    }
    QDialog::accept();
}

} // namespace dm::app
