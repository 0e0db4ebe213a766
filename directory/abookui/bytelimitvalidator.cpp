// SPDX-License-Identifier: MIT
#include "directory/abookui/bytelimitvalidator.h"

#include "platform/cp949.h"

namespace dm::abookui {

// Counts the CP949 bytes of the whole text; ASCII takes one byte and a Hangul syllable takes two.
// A count over the limit is Invalid, so the line edit refuses the keystroke.
QValidator::State ByteLimitValidator::validate(QString& input, int&) const {
    return cp949::fromUtf8(input.toStdString()).size() <= m_maxBytes ? Acceptable : Invalid;
}

} // namespace dm::abookui
