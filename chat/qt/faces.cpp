// SPDX-License-Identifier: MIT
#include "chat/qt/faces.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace dm::chat::qt {
namespace {

// One built-in face's drawing parameters; `mouth` picks a case in builtInFace's switch, and any
// value other than 0 to 3 draws the open mouth.
struct Look {
    QColor skin;
    int mouth;     // 0 smile, 1 grin, 2 flat, 3 frown, 4 open
    bool glasses;
    bool wink;
};

// The number of entries in the looks table, so the valid built-in indexes are 0 to 10.
constexpr int kFaces = 11;

Look lookOf(int index) {
    static const Look looks[kFaces] = {
        {QColor(255, 214, 90), 0, false, false},  {QColor(255, 190, 140), 1, false, false},
        {QColor(170, 215, 255), 2, false, false}, {QColor(255, 170, 170), 3, false, false},
        {QColor(190, 240, 170), 4, false, false}, {QColor(255, 214, 90), 0, true, false},
        {QColor(230, 190, 255), 1, false, true},  {QColor(255, 230, 160), 2, true, false},
        {QColor(200, 200, 200), 3, false, false}, {QColor(255, 200, 220), 0, false, true},
        {QColor(150, 230, 230), 4, true, false},
    };
    // An index outside the table, such as -1 or 11, gets entry 0, so no index reads past the
    // array.
    return looks[index >= 0 && index < kFaces ? index : 0];
}

} // namespace

QPixmap builtInFace(int index) {
    const Look look = lookOf(index);
    QPixmap pixmap(kFaceSize, kFaceSize);
    // Starting transparent lets the corners outside the head circle show whatever is behind the
    // face.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 60, 20), 1.5));
    p.setBrush(look.skin);
    // The head is inset 2 pixels inside the 32-pixel square so the 1.5-pixel outline is not
    // clipped at the edges.
    p.drawEllipse(QRectF(2, 2, 28, 28));
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(9.5, 10, 3.5, 4.5));
    // A wink draws the right eye as a short line; the pen is set here because the eyes were drawn
    // with no pen.
    if (look.wink) {
        p.setPen(QPen(Qt::black, 1.5));
        p.drawLine(QPointF(18.5, 12.5), QPointF(23, 12.5));
    } else {
        p.drawEllipse(QRectF(19, 10, 3.5, 4.5));
    }
    // The glasses come after the eyes so the rims lie over them, and with no brush so the lenses
    // do not cover the eyes.
    if (look.glasses) {
        p.setPen(QPen(QColor(40, 40, 40), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(7, 8.5, 8, 8));
        p.drawEllipse(QRectF(17, 8.5, 8, 8));
        p.drawLine(QPointF(15, 12), QPointF(17, 12));
    }
    p.setPen(QPen(QColor(120, 30, 30), 1.6));
    p.setBrush(Qt::NoBrush);
    const QRectF mouth(9, 16, 14, 8);
    switch (look.mouth) {
    // Qt counts angles in sixteenths of a degree, counterclockwise from three o'clock: 200°
    // spanning 140° is the bottom of the ellipse, a smile.
    case 0: p.drawArc(mouth, 200 * 16, 140 * 16); break;
    case 1:
        p.setBrush(Qt::white);
        p.drawChord(mouth, 180 * 16, 180 * 16);
        break;
    case 2: p.drawLine(QPointF(11, 21), QPointF(21, 21)); break;
    // 20° spanning 140° is the top of a lower ellipse, which curves down as a frown.
    case 3: p.drawArc(QRectF(10, 20, 12, 8), 20 * 16, 140 * 16); break;
    default:
        p.setBrush(QColor(120, 30, 30));
        p.drawEllipse(QRectF(13, 18, 6, 6));
    }
    return pixmap;
}

QPixmap customFace(const FacePixels& pixels) {
    QImage image(pixels.width, pixels.height, QImage::Format_ARGB32);
    for (int y = 0; y < pixels.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        // `argb` holds the rows top to bottom, `width` values each, so it needs at least width ×
        // height entries; size_t keeps the index product from overflowing int.
        for (int x = 0; x < pixels.width; ++x) row[x] = pixels.argb[size_t(y) * pixels.width + x];
    }
    // The aspect ratio is kept, so a 64×32 face becomes 32×16 rather than filling the square.
    return QPixmap::fromImage(image.scaled(kFaceSize, kFaceSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

QPixmap faceOf(int builtIn, const FacePixels* custom) {
    return custom ? customFace(*custom) : builtInFace(builtIn);
}

int iconCount(const QString& path) {
    // Only the ".ico" suffix counts; any other file gives 0 even when Qt could read it.
    if (QFileInfo(path).suffix().compare(QStringLiteral("ico"), Qt::CaseInsensitive) != 0) return 0;
    QImageReader reader(path);
    if (!reader.canRead()) return 0;
    // A readable file that reports no count is treated as holding one picture.
    return std::max(reader.imageCount(), 1);
}

std::optional<QImage> iconFromFile(const QString& path, int index) {
    if (index < 0 || index >= iconCount(path)) return std::nullopt;
    QImageReader reader(path);
    // Picture 0 is the reader's first picture, so only later ones need a jump.
    if (index > 0 && !reader.jumpToImage(index)) return std::nullopt;
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image.scaled(kFaceSize, kFaceSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

FaceImage faceFromImage(const QImage& source) {
    if (source.isNull()) return {};
    const QImage image = source.scaled(kFaceSize, kFaceSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_ARGB32);
    // The pixels are laid out as customFace reads them back: rows in order, `width` values per
    // row.
    FacePixels pixels{image.width(), image.height(), {}};
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        pixels.argb.insert(pixels.argb.end(), row, row + image.width());
    }
    return encodeFace(pixels);
}

} // namespace dm::chat::qt
