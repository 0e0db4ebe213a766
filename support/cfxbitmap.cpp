// SPDX-License-Identifier: MIT
#include "support/cfxbitmap.h"

#include <QImage>
#include <QPainter>

bool CfxInitMaskFromBitmap(const QImage& picture, QImage& mask) {
    if (picture.isNull()) {
        mask = QImage();
        return false;
    }
    // The top-left pixel sets the key colour; every pixel of exactly that colour becomes 1 in the
    // mask.
    const QRgb key = picture.pixel(0, 0);
    mask = QImage(picture.size(), QImage::Format_Mono);
    // An explicit two-entry colour table fixes index 0 as black and 1 as white, so pixelIndex
    // reads the mask values back directly.
    mask.setColorCount(2);
    mask.setColor(0, qRgb(0, 0, 0));
    mask.setColor(1, qRgb(255, 255, 255));
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) mask.setPixel(x, y, picture.pixel(x, y) == key ? 1 : 0);
    return true;
}

bool CfxDrawMaskedBitmap(QPainter& painter, const QImage& picture, const QImage& mask, int x, int y, int width, int height) {
    if (picture.isNull() || mask.size() != picture.size()) return false;
    // Converted to ARGB32 so that mask-1 pixels can be made fully transparent before drawing.
    QImage visible = picture.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < visible.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(visible.scanLine(row));
        for (int col = 0; col < visible.width(); ++col)
            if (mask.pixelIndex(col, row) == 1) line[col] = qRgba(0, 0, 0, 0);
    }
    // Only the source rectangle 0,0,width,height is drawn, with its top-left corner at x, y.
    painter.drawImage(QPoint(x, y), visible, QRect(0, 0, width, height));
    return true;
}
