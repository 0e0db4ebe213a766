// SPDX-License-Identifier: MIT
// Limits a line edit to a number of CP949 bytes, the width of the stored field.
#pragma once

#include <QValidator>

namespace dm::abookui {

class ByteLimitValidator : public QValidator {
public:
    ByteLimitValidator(size_t maxBytes, QObject* parent) : QValidator(parent), m_maxBytes(maxBytes) {}
    State validate(QString& input, int& pos) const override;

private:
    size_t m_maxBytes;
};

} // namespace dm::abookui
