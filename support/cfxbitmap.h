// SPDX-License-Identifier: MIT
// Masked bitmaps: the pixels whose colour equals the picture's top-left pixel are transparent.
#pragma once

#include "support/supportui_export.h"

class QImage;
class QPainter;

// Fills `mask` with a monochrome image of the picture's size: 1 for transparent pixels, 0 for
// painted ones. False (mask emptied) for an empty picture.
SUPPORTUI_EXPORT bool CfxInitMaskFromBitmap(const QImage& picture, QImage& mask);
// Draws `width` x `height` pixels of the picture at x, y, leaving its transparent pixels
// unpainted. False when the mask does not match the picture.
SUPPORTUI_EXPORT bool CfxDrawMaskedBitmap(QPainter& painter, const QImage& picture, const QImage& mask, int x, int y, int width, int height);
