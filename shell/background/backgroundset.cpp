// SPDX-License-Identifier: MIT
#include "shell/background/backgroundset.h"

#include <QImageReader>

namespace dm::background {

QUrl linkAddress(const std::string& text) {
    const QString trimmed = QString::fromStdString(text).trimmed();
    if (trimmed.isEmpty()) return {};
    const QUrl url = QUrl::fromUserInput(trimmed);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid()) return {};
    if ((scheme == "http" || scheme == "https") && !url.host().isEmpty()) return url;
    if (scheme == "mailto" && !url.path().isEmpty()) return url;
    return {};
}

QImage withTransparentKey(const QImage& image) {
    if (image.isNull()) return image;
    // ARGB32 gives each pixel an alpha to clear, and its 32-bit pixels let every scan line be read
    // as QRgb values.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // Forcing the alpha byte to 0xFF on both sides compares colour only; a matching pixel becomes
    // 0, which is fully transparent black.
    const QRgb key = out.pixel(0, 0) | 0xFF000000u;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] | 0xFF000000u) == key) line[x] = 0;
    }
    return out;
}

int BackgroundSet::load(const std::filesystem::path& advImgFolder) {
    // Cleared first, so a missing or shorter list never leaves pictures from an earlier load.
    m_pictures.clear();
    for (const settings::BackgroundEntry& entry : settings::readBackgroundList(advImgFolder / "usermark.inf")) {
        if (entry.file.empty()) continue;
        QImageReader reader(QString::fromStdString((advImgFolder / entry.file).string()));
        QImage image = reader.read();
        if (image.isNull()) continue;
        auto picture = std::make_shared<Picture>();
        // The key is applied once here; memos share the same const Picture instead of keying it
        // again.
        picture->image = entry.transparent ? withTransparentKey(image) : image;
        picture->mode = entry.mode;
        picture->transparent = entry.transparent;
        picture->link = linkAddress(entry.url);
        m_pictures.push_back(std::move(picture));
    }
    return count();
}

std::shared_ptr<const Picture> BackgroundSet::picture(int index) const {
    return index >= 0 && index < count() ? m_pictures[size_t(index)] : nullptr;
}

int BackgroundSet::choose(const std::function<unsigned()>& random) const {
    // The random number is not called when the set is empty; otherwise 7 with three pictures gives
    // index 1.
    return m_pictures.empty() ? -1 : int(random() % unsigned(m_pictures.size()));
}

} // namespace dm::background
