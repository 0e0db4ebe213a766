// SPDX-License-Identifier: MIT
#include "shell/inkview/inkfiles.h"

#include "memo/ink/inkblock.h"
#include "memo/messages.h"
#include "platform/fileutil.h"
#include "platform/inputfile.h"
#include "platform/prompter.h"
#include "platform/qt/modalcounter.h"
#include "shell/inkview/inkview.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace dm::inkview {
namespace {

// Failure messages, the file dialogs and the drawing pad all run while a qt::ModalScope is alive,
// and each scope ends when its call returns.
void showFailure(const char* text) {
    qt::ModalScope modal;
    showError(text);
}

// Runs a file dialog; the chosen path, or empty when cancelled.
std::filesystem::path runFileDialog(QFileDialog& dialog) {
    qt::ModalScope modal;
    // A cancelled dialog, or one with nothing selected, gives an empty path, and callers read that
    // as cancelled, so no failure is shown.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst().toStdString();
}

// The largest picture made of a drawing: strokes reaching further are cut there.
constexpr int kMaxPictureSide = 8192;

} // namespace

QImage renderPicture(const std::vector<ink::Stroke>& strokes, const QColor& background) {
    if (strokes.empty()) return {};
    // Starting at 1 keeps the image at least 3x3, even when every point lies up or left of the
    // origin or when the strokes have no points.
    double right = 1, bottom = 1;
    for (const ink::Stroke& s : strokes)
        for (const ink::InkPoint& p : s.points) {
            // Each point reaches half its width plus one pixel for antialiasing. Example: (100,
            // 50) with width 3 gives right 102.5 and bottom 52.5, so the image is ceil + 2 = 105
            // by 55.
            right = std::max(right, p.x + s.width / 2.0 + 1);
            bottom = std::max(bottom, p.y + s.width / 2.0 + 1);
        }
    const QSize size(int(std::min<double>(std::ceil(right) + 2, kMaxPictureSide)),
                     int(std::min<double>(std::ceil(bottom) + 2, kMaxPictureSide)));
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    QPainter p(&image);
    // The picture starts at content (0, 0) at scale 1, so anything beyond the image, including the
    // cut at kMaxPictureSide, is left out.
    p.setClipRect(image.rect());
    InkView::paintStrokes(p, strokes, QRectF(image.rect()));
    return image;
}

bool exportInkFile(const InkView& view, const std::filesystem::path& path) {
    const ink::InkFileResult r = ink::writeInkFile(path, view.picture().strokes());
    if (r.ok()) return true;
    // Any failure other than WriteFailed is reported as a file that cannot be created.
    showFailure(r.status == ink::InkFileStatus::WriteFailed ? memo::text::kWriteFailed : memo::text::kCannotCreate);
    return false;
}

namespace {
// Reads an ink file's strokes, showing why it cannot be read.
bool readStrokes(const std::filesystem::path& path, std::vector<ink::Stroke>& strokes) {
    const ink::InkFileResult r = ink::readInkFile(path, strokes);
    if (r.ok()) return true;
    // A file that cannot be opened gets kCannotOpen; every other failed status counts as a bad ink
    // file.
    showFailure(r.status == ink::InkFileStatus::CannotOpen ? memo::text::kCannotOpen : kBadInkFile);
    return false;
}
} // namespace

bool importInkFile(InkView& view, const std::filesystem::path& path) {
    std::vector<ink::Stroke> strokes;
    if (!readStrokes(path, strokes)) return false;
    // Only reached after a successful read, so a failure leaves the view as it was.
    // replaceStrokes() ends any stroke in progress and emits pictureChanged.
    view.replaceStrokes(std::move(strokes));
    return true;
}

bool exportInkDialog(const InkView& view, QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("파일로 저장하기"), QString(), QString::fromUtf8(kInkFileFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("ink"));
    const std::filesystem::path path = runFileDialog(dialog);
    // The short-circuit means a cancelled dialog never reaches exportInkFile().
    return !path.empty() && exportInkFile(view, path);
}

bool importInkDialog(InkView& view, QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("다른 파일 불러오기"), QString(), QString::fromUtf8(kInkFileFilter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const std::filesystem::path path = runFileDialog(dialog);
    return !path.empty() && importInkFile(view, path);
}

// The view has the dialog as its parent, so the dialog owns it and deletes it with itself.
DrawingPad::DrawingPad(const QColor& background, QWidget* parent) : QDialog(parent), m_view(new InkView(this)) {
    setWindowTitle(QStringLiteral("잉크 모드"));
    m_view->setBackground(background);
    m_view->setMinimumSize(360, 240);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addWidget(buttons);
}

QImage DrawingPad::picture() const {
    // The picture is rendered from content (0, 0) at scale 1, whatever the pad's scrolling or view
    // mode.
    return renderPicture(m_view->picture().strokes(), m_view->background());
}

QImage drawPictureDialog(const QColor& background, QWidget* parent) {
    DrawingPad pad(background, parent);
    qt::ModalScope modal;
    // The picture is taken before the pad on the stack is destroyed; a cancelled pad gives a null
    // image.
    return pad.exec() == QDialog::Accepted ? pad.picture() : QImage();
}

QImage loadPictureFile(const std::filesystem::path& path, const QColor& background) {
    // The extension is compared without case, so "A.INK" also takes the ink path; any other file
    // is decoded by QImage::fromData, which goes by the bytes and not by the name.
    if (endsWithIgnoreCase(path.filename().string(), ".ink")) {
        std::vector<ink::Stroke> strokes;
        if (!readStrokes(path, strokes)) return {};
        return renderPicture(strokes, background);
    }
    std::string bytes;
    if (!readWholeFile(path, bytes)) {
        showFailure(memo::text::kCannotOpen);
        return {};
    }
    QImage image = QImage::fromData(QByteArray::fromStdString(bytes));
    // A file that can be read but not decoded is reported as a bad file, and its null image is
    // returned.
    if (image.isNull()) showFailure(kBadInkFile);
    return image;
}

QImage choosePictureDialog(const QColor& background, QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("개체 삽입"), QString(),
                       QStringLiteral("그림 파일 (*.png *.jpg *.jpeg *.bmp *.gif *.ink)"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const std::filesystem::path path = runFileDialog(dialog);
    return path.empty() ? QImage() : loadPictureFile(path, background);
}

} // namespace dm::inkview
