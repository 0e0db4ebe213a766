// SPDX-License-Identifier: MIT
#include "shell/app/qtsound.h"

#include <QSoundEffect>
#include <QUrl>

namespace dm::app {

QtSoundBackend::QtSoundBackend() = default;
QtSoundBackend::~QtSoundBackend() = default;

void QtSoundBackend::play(const std::string& file, bool loop) {
    // One effect is made on first use and reused, so a new sound stops the previous one and only
    // one plays at a time.
    if (!m_effect) m_effect = std::make_unique<QSoundEffect>();
    m_effect->stop();
    m_effect->setSource(QUrl::fromLocalFile(QString::fromStdString(file)));
    // A looping sound repeats until stop() or the next play().
    m_effect->setLoopCount(loop ? QSoundEffect::Infinite : 1);
    m_effect->play();
}

void QtSoundBackend::stop() {
    if (m_effect) m_effect->stop();
}

} // namespace dm::app
