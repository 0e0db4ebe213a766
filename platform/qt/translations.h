// SPDX-License-Identifier: MIT
// Qt's own texts in Korean: the colour, font, file and print dialogs and the standard buttons of
// message boxes and button boxes ("확인", "취소", "예", "아니요" …). The translations come with
// Qt (Debian's qt6-translations-l10n); where they are missing, the standard buttons are still
// named in Korean by a small translator of our own.
#pragma once

#include <QLocale>

#include <memory>

class QTranslator;

namespace dm::qt {

// Loads Qt's translations for `locale` into the application, or our standard-button names when
// Qt's are not installed (Korean only). Once per application; returns whether Qt's own
// translations were found.
bool installQtTranslations(const QLocale& locale);
// The program's locale: Korean.
bool installKoreanTranslations();

// The Korean names of the standard buttons alone (not installed; the caller installs it).
std::unique_ptr<QTranslator> standardButtonTranslator();

} // namespace dm::qt
