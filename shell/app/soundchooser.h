// SPDX-License-Identifier: MIT
// "소리 변경": the program's own chooser of event sounds. It lists the four sound events with the
// WAV file each plays, lets the user pick a file, hear it and clear it, and on OK writes the
// files into the events' registry keys (where the sound player reads them) in one write.
#pragma once

#include "shell/features/soundevents.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QTreeWidget;

namespace dm::app {

class SoundChooser : public QDialog {
    Q_OBJECT
public:
    // `store` and `backend` are not owned and must outlive the dialog.
    SoundChooser(reg::Store& store, SoundBackend& backend, QWidget* parent = nullptr);

    // The list's rows, in the order of kSoundEvents.
    QTreeWidget* events() const { return m_events; }
    QString fileOf(SoundEvent event) const;
    void setFileOf(SoundEvent event, const QString& file); // as if chosen for that row
    void playSelected();                                     // "재생"
    void browse();                                           // "찾아보기..."
    // Tests answer the file dialog in place of a user: the chosen path, or empty when cancelled.
    void setFileAsker(std::function<QString(const QString& current)> ask) { m_askFile = std::move(ask); }
    void accept() override;

private:
    void selectionChanged();
    void fieldEdited(const QString& text);
    SoundEvent selectedEvent() const;

    reg::Store& m_store;
    SoundBackend& m_backend;
    QTreeWidget* m_events;
    QLineEdit* m_file;
    std::function<QString(const QString&)> m_askFile;
};

} // namespace dm::app
