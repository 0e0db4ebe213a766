// SPDX-License-Identifier: MIT
// "크기 조정": the new width and height of a picture, optionally keeping its proportions.
#pragma once

#include <QDialog>
#include <QSize>

class QCheckBox;
class QSpinBox;

namespace dm::backimage {

class ResizeDialog : public QDialog {
public:
    ResizeDialog(QSize original, QWidget* parent);
    QSize chosenSize() const;
    QSpinBox* widthBox() const { return m_width; }
    QSpinBox* heightBox() const { return m_height; }
    QCheckBox* keepRatioBox() const { return m_keepRatio; }

    static constexpr int kMaxSide = 8192;

private:
    void follow(bool widthChanged);

    QSize m_original;
    QSpinBox* m_width;
    QSpinBox* m_height;
    QCheckBox* m_keepRatio;
    bool m_following = false;
};

} // namespace dm::backimage
