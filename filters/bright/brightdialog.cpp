// SPDX-License-Identifier: MIT
#include "filters/bright/brightdialog.h"

#include "platform/qt/dialogbuttons.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

namespace dm::bright {

// The minimum size is the 160 by 120 size hint, so the layouts can never squeeze a preview below
// that.
PreviewArea::PreviewArea(QWidget* parent) : QWidget(parent) {
    setMinimumSize(sizeHint());
}

// The handle is only stored, not copied or owned, so the caller must keep the image alive while
// this area can paint; update() schedules a repaint from the new handle.
void PreviewArea::setImage(HVLDIB image) {
    m_image = image;
    update();
}

// The window colour is filled in first, so whatever VLDraw does not paint shows the background.
// VLDraw writes 0xFFRRGGBB words, which is the layout of Format_RGB32, using the image's own
// bytes-per-line as the pitch.
QImage PreviewArea::rendered() const {
    QImage out(size(), QImage::Format_RGB32);
    out.fill(palette().color(QPalette::Window));
    VLSurface surface{out.bits(), out.width(), out.height(), int32_t(out.bytesPerLine())};
    const VLRect all{0, 0, out.width(), out.height()};
    VLDraw(&surface, &all, m_image, VL_SRCCOPY);
    return out;
}

// Each paint renders again at the widget's current size, so resizing needs no cached picture.
void PreviewArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, rendered());
}

namespace {

// Every slider starts at 0 whatever its range. Ticks divide the range into eight: 256 / 8 = 32 for
// brightness and 192 / 8 = 24 for contrast. The object name is what findChild looks up.
QSlider* makeSlider(int minimum, int maximum, const char* name, QWidget* parent) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(name);
    slider->setRange(minimum, maximum);
    slider->setValue(0);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval((maximum - minimum) / 8);
    return slider;
}

// The width is reserved for "-128", the widest value either slider can show, so the row does not
// shift as the number changes.
QLabel* valueLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(QStringLiteral("0"), parent);
    label->setObjectName(name);
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("-128")));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QGroupBox* framed(const char* caption, QWidget* content, QWidget* parent) {
    auto* box = new QGroupBox(QString::fromUtf8(caption), parent);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(content);
    return box;
}

} // namespace

// m_params defaults to {0, 0}, which matches both sliders' starting value, so slidersSettled does
// nothing until a slider really moves.
BrightContrastDialog::BrightContrastDialog(HVLDIB image, QWidget* parent) : QDialog(parent), m_image(image) {
    setWindowTitle(QString::fromUtf8("미리보기 - 밝기/대비"));
    m_beforeArea = new PreviewArea(this);
    m_beforeArea->setObjectName("Before");
    m_beforeArea->setImage(m_image);
    m_afterArea = new PreviewArea(this);
    m_afterArea->setObjectName("After");
    // Both start at 0, so "after" starts as an unchanged copy.
    m_after = VLDuplicate(m_image);
    m_afterArea->setImage(m_after);

    m_brightness = makeSlider(kBrightnessMin, kBrightnessMax, "Brightness", this);
    m_contrast = makeSlider(kContrastMin, kContrastMax, "Contrast", this);
    m_brightnessValue = valueLabel("BrightnessValue", this);
    m_contrastValue = valueLabel("ContrastValue", this);
    for (QSlider* slider : {m_brightness, m_contrast}) {
        // During a drag, valueChanged arrives with the slider down and is ignored; the release
        // then applies the final value once.
        connect(slider, &QSlider::sliderReleased, this, &BrightContrastDialog::slidersSettled);
        // Keys and clicks beside the handle move it without tracking.
        connect(slider, &QSlider::valueChanged, this, [this, slider] {
            if (!slider->isSliderDown()) slidersSettled();
        });
    }


    auto* pictures = new QHBoxLayout;
    pictures->addWidget(framed("변경전", m_beforeArea, this));
    pictures->addWidget(framed("변경후", m_afterArea, this));

    auto* controls = new QGridLayout;
    auto addRow = [&](int row, const char* caption, const char* low, const char* high, QSlider* slider, QLabel* value) {
        controls->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
        controls->addWidget(new QLabel(QString::fromUtf8(low), this), row, 1);
        controls->addWidget(slider, row, 2);
        controls->addWidget(new QLabel(QString::fromUtf8(high), this), row, 3);
        controls->addWidget(value, row, 4);
    };
    addRow(0, "밝기", "-128", "128", m_brightness, m_brightnessValue);
    addRow(1, "대비", "-96", "96", m_contrast, m_contrastValue);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pictures);
    layout->addLayout(controls);
    layout->addWidget(qt::okCancelButtons(this));
}

// Only the preview copy is freed; m_image stays the caller's.
BrightContrastDialog::~BrightContrastDialog() {
    VLDestroyDIB(m_after);
}

// Example: dragging brightness to 20 and releasing gives {20, 0}, which differs from {0, 0}, so
// the labels and preview are redone. Setting a value from code, with no drag, arrives through
// valueChanged and is applied the same way.
void BrightContrastDialog::slidersSettled() {
    const Params now{m_brightness->value(), m_contrast->value()};
    if (now.brightness == m_params.brightness && now.contrast == m_params.contrast) return;
    m_params = now;
    m_brightnessValue->setText(QString::number(now.brightness));
    m_contrastValue->setText(QString::number(now.contrast));
    // Rebuilt from a fresh copy: the filter changes its image in place.
    VLDestroyDIB(m_after);
    m_after = VLDuplicate(m_image);
    // The whole copy is filtered, because the rect is null. The area is pointed at the new copy
    // before control returns to the event loop, so it never paints the freed one.
    applyBrightnessContrast(m_after, m_params, nullptr);
    m_afterArea->setImage(m_after);
}

} // namespace dm::bright
