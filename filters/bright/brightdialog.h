// SPDX-License-Identifier: MIT
// "미리보기 - 밝기/대비": the brightness and contrast sliders with the picture before and after.
#pragma once

#include <QDialog>
#include <QImage>

#include "filters/bright/brightcontrast.h"

class QLabel;
class QSlider;

namespace dm::bright {

// A picture drawn stretched over the widget (half-tone, through VLDraw). The image is not owned.
class PreviewArea : public QWidget {
public:
    explicit PreviewArea(QWidget* parent);
    void setImage(HVLDIB image);
    QSize sizeHint() const override { return {160, 120}; }
    // What the widget shows at its current size.
    QImage rendered() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    HVLDIB m_image = nullptr;
};

class BrightContrastDialog : public QDialog {
public:
    // `image` (24-bit) stays the caller's; the dialog previews on copies of it.
    BrightContrastDialog(HVLDIB image, QWidget* parent);
    ~BrightContrastDialog() override;
    Params params() const { return m_params; }
    QSlider* brightnessSlider() const { return m_brightness; }
    QSlider* contrastSlider() const { return m_contrast; }
    PreviewArea* afterArea() const { return m_afterArea; }

private:
    // End of a slider's tracking: takes the values when either differs from the parameters.
    void slidersSettled();

    HVLDIB m_image;
    HVLDIB m_after = nullptr;
    Params m_params;
    QSlider* m_brightness;
    QSlider* m_contrast;
    QLabel* m_brightnessValue;
    QLabel* m_contrastValue;
    PreviewArea* m_beforeArea;
    PreviewArea* m_afterArea;
};

} // namespace dm::bright
