// SPDX-License-Identifier: MIT
// The ink view's files and dialogs: exporting a picture as an ink file (".ink") and importing one
// ("파일로 저장하기", "다른 파일 불러오기", filter "zidi 그림 파일 (*.ink)"), a picture of the strokes
// for printing and for text memos, and the drawing pad and picture chooser that put pictures into
// a text memo ("잉크 모드", "개체 삽입"). Failures are shown through dm::prompter().
#pragma once

#include "memo/ink/stroke.h"

#include <QColor>
#include <QDialog>
#include <QImage>

#include <filesystem>
#include <vector>

namespace dm::inkview {

class InkView;

inline constexpr const char* kInkFileFilter = "zidi 그림 파일 (*.ink)";
// Shown when an ink file to import is not one: the picture stays as it was.
inline constexpr const char* kBadInkFile = "파일을 읽는중에 오류가 났습니다.";

// The strokes painted on `background`, from the origin to the far corner of the strokes (and 2
// pixels beyond); a null image without strokes.
QImage renderPicture(const std::vector<ink::Stroke>& strokes, const QColor& background);

// Writes the view's picture as an ink file; false after a shown failure ("파일로 저장할 수
// 없습니다. ..." for a folder that cannot take it or a read-only file, "파일을 저장할 수 없습니다.\n..."
// on a write error).
bool exportInkFile(const InkView& view, const std::filesystem::path& path);
// Replaces the view's strokes with those of an ink file (or of an ink memo file) and marks it
// modified; false after a shown failure ("파일을 불러오기를 할 수 없습니다." or kBadInkFile), the
// picture unchanged.
bool importInkFile(InkView& view, const std::filesystem::path& path);

// The save dialog ("파일로 저장하기"; ".ink" added to a name without an extension), then
// exportInkFile. False when cancelled or failed.
bool exportInkDialog(const InkView& view, QWidget* parent);
// The open dialog ("다른 파일 불러오기"), then importInkFile. False when cancelled or failed.
bool importInkDialog(InkView& view, QWidget* parent);

// "잉크 모드": a pad to draw on with the memo's colour; OK gives the drawing.
class DrawingPad : public QDialog {
    Q_OBJECT
public:
    explicit DrawingPad(const QColor& background, QWidget* parent = nullptr);
    InkView& view() const { return *m_view; }
    // The drawing as a picture; null when nothing was drawn.
    QImage picture() const;

private:
    InkView* m_view;
};

// Runs the drawing pad; the drawing, or a null image when cancelled or empty.
QImage drawPictureDialog(const QColor& background, QWidget* parent);

// A picture file (PNG, JPEG, BMP, GIF) or a drawing (".ink", painted on `background`) read for
// "개체 삽입"; a null image after a shown failure ("파일을 불러오기를 할 수 없습니다." or kBadInkFile).
QImage loadPictureFile(const std::filesystem::path& path, const QColor& background);
// The open dialog of "개체 삽입", then loadPictureFile. Null when cancelled or failed.
QImage choosePictureDialog(const QColor& background, QWidget* parent);

} // namespace dm::inkview
