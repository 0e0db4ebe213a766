// SPDX-License-Identifier: MIT
// Chat faces as pictures: the eleven built-in faces (drawn, 32×32), custom faces from their
// pixels, and our own custom face read from an icon file.
#pragma once

#include "chat/face.h"

#include <QImage>
#include <QPixmap>
#include <QString>

#include <optional>

namespace dm::chat::qt {

inline constexpr int kFaceSize = 32;

// Built-in face `index` (0..10; others show face 0).
QPixmap builtInFace(int index);
QPixmap customFace(const FacePixels& pixels);
// The face a participant shows.
QPixmap faceOf(int builtIn, const FacePixels* custom);

// Icon `index` of an icon file (".ico"; a file with several pictures holds them in order),
// scaled to 32×32; nullopt when the file holds no such picture. Executables and icon libraries
// hold no pictures we can read.
std::optional<QImage> iconFromFile(const QString& path, int index);
// How many pictures an icon file holds (0 when none can be read).
int iconCount(const QString& path);
// Our face for the wire, from a picture (scaled to 32×32).
FaceImage faceFromImage(const QImage& image);

} // namespace dm::chat::qt
