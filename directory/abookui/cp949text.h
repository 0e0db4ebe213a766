// SPDX-License-Identifier: MIT
// The dialogs show UTF-16 text; the book holds CP949 bytes.
#pragma once

#include "platform/cp949.h"

#include <QString>

#include <string>

namespace dm::abookui {

inline QString fromCp949(const std::string& bytes) { return QString::fromStdString(cp949::toUtf8(bytes)); }
inline std::string toCp949(const QString& text) { return cp949::fromUtf8(text.toStdString()); }

} // namespace dm::abookui
