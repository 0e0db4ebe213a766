// SPDX-License-Identifier: MIT
#include "filters/backimage/radozade.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <cstring>
#include <memory>

#include "filters/backimage/resizedialog.h"
#include "filters/host/filterhost.h"

// The handle type behind HVLRAP for C callers: the decoded picture held as a QImage.
struct VlRap {
    QImage image;
};

namespace {

// Frees a DIB through VLDestroyDIB on every return path of the functions below.
struct DibDeleter {
    void operator()(VLDib* d) const { VLDestroyDIB(d); }
};
using Dib = std::unique_ptr<VLDib, DibDeleter>;

QImage readPicture(const char* path) {
    if (!path) return {};
    QImageReader reader(QString::fromUtf8(path));
    // Auto-transform applies the orientation stored in the file, such as a rotation, before the
    // pixels are returned; any failure gives a null QImage.
    reader.setAutoTransform(true);
    return reader.read();
}

// The picture as a 24-bit DIB: rows turned bottom-up, bytes blue, green, red.
Dib toDib(const QImage& picture) {
    // Format_BGR888 already orders each pixel blue, green, red as the DIB does. Only width*3 bytes
    // are copied per row, so the DIB's row padding is left as VLCreateDIB made it.
    const QImage bgr = picture.convertToFormat(QImage::Format_BGR888);
    Dib dib(VLCreateDIB(bgr.width(), bgr.height(), 24));
    if (!dib) return dib;
    const size_t rowBytes = size_t(bgr.width()) * 3;
    for (int y = 0; y < bgr.height(); ++y)
        std::memcpy(VLGetBits(dib.get()) + size_t(bgr.height() - 1 - y) * size_t(VLGetPitch(dib.get())),
                    bgr.constScanLine(y), rowBytes);
    return dib;
}

// The inverse of toDib. With height 4, stored row 3 becomes top row 0. The DIB must be 24-bit,
// since 3 bytes per pixel are read.
QImage fromDib(HVLDIB dib) {
    QImage out(VLGetWidth(dib), VLGetHeight(dib), QImage::Format_BGR888);
    const size_t rowBytes = size_t(out.width()) * 3;
    for (int y = 0; y < out.height(); ++y)
        std::memcpy(out.scanLine(y), VLGetBits(dib) + size_t(out.height() - 1 - y) * size_t(VLGetPitch(dib)), rowBytes);
    return out;
}

// A ".bmp" target gets a 24-bit BMP; another name the format its extension names.
bool writePicture(const char* path, const QImage& picture) {
    // The suffix is compared case-insensitively, so "a.BMP" takes the DIB path; any other name,
    // such as "a.png", is saved by QImage in the format its extension names.
    if (QFileInfo(QString::fromUtf8(path)).suffix().compare(QStringLiteral("bmp"), Qt::CaseInsensitive) != 0)
        return picture.save(QString::fromUtf8(path));
    Dib dib = toDib(picture);
    return dib && VLSaveToFile(dib.get(), path);
}

// A QApplication, not just a QCoreApplication, is needed to show dialogs. Without one the tools
// return before opening any.
bool haveWidgets() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

// The picture is moved into a new VlRap that the caller owns until VlFreeRap.
RADOZADE_EXPORT HVLRAP VlLoadRap(const char* path) {
    QImage picture = readPicture(path);
    return picture.isNull() ? nullptr : new VlRap{std::move(picture)};
}

RADOZADE_EXPORT void VlFreeRap(HVLRAP picture) {
    delete picture;
}

// Always writes a 24-bit BMP whatever the path's extension, unlike writePicture.
RADOZADE_EXPORT int VlSaveRap(const char* path, HVLRAP picture) {
    if (!path || !picture) return 0;
    Dib dib = toDib(picture->image);
    return dib && VLSaveToFile(dib.get(), path);
}

// The plug-in is looked up before the picture is read, so a folder without "BrCo" reports
// NO_FILTER even for a missing picture.
RADOZADE_EXPORT int VlFilterBRCO(void* parentWindow, const char* picturePath, const char* filterFolder) {
    if (!haveWidgets()) return VL_FILTER_NO_FILTER;
    CVelImageFilter host(filterFolder);
    int index = -1;
    // Only the first filter named exactly "BrCo" is taken; the loop condition stops once index is
    // set.
    for (int i = 0; i < host.GetFilterCount() && index < 0; ++i)
        if (const char* name = host.GetFilterName(i); name && std::strcmp(name, "BrCo") == 0) index = i;
    if (index < 0) return VL_FILTER_NO_FILTER;
    const QImage picture = readPicture(picturePath);
    Dib dib = picture.isNull() ? nullptr : toDib(picture);
    if (!dib) return VL_FILTER_BAD_PICTURE;
    // A null parameter block means the dialog was cancelled; the file is then left untouched.
    void* param = host.ShowConfigDialog(index, parentWindow, dib.get());
    if (!param) return VL_FILTER_UNCHANGED;
    const bool applied = host.ApplyFilter(index, dib.get(), param, nullptr);
    // The parameters are released before the result is checked, so they are freed on both
    // outcomes.
    host.ReleaseFilterParam(index, param);
    if (!applied) return VL_FILTER_BAD_PICTURE;
    // The result is written back to the same path, keeping the format its extension names.
    return writePicture(picturePath, fromDib(dib.get())) ? VL_FILTER_CHANGED : VL_FILTER_NOT_SAVED;
}

RADOZADE_EXPORT int VlResizeImage(void* parentWindow, const char* picturePath) {
    if (!haveWidgets()) return 0;
    const QImage picture = readPicture(picturePath);
    if (picture.isNull()) return 0;
    dm::backimage::ResizeDialog dialog(picture.size(), static_cast<QWidget*>(parentWindow));
    if (dialog.exec() != QDialog::Accepted || dialog.chosenSize() == picture.size()) return 0;
    // The aspect ratio is ignored here because the dialog has already applied it when asked to.
    const QImage resized = picture.scaled(dialog.chosenSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return writePicture(picturePath, resized);
}
