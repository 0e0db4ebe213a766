// SPDX-License-Identifier: MIT
#include "platform/qt/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include <cstring>

namespace dm::qt {
namespace {

// The texts Qt gives its standard buttons (context "QPlatformTheme"), with the names Korean
// desktops show.
class StandardButtonTranslator : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override {
        // An empty result lets Qt fall back to other translators or the source text; only texts of
        // the QPlatformTheme context are answered.
        if (!context || !source || std::strcmp(context, "QPlatformTheme") != 0) return {};
        static constexpr struct {
            const char* english;
            const char* korean;
        } kNames[] = {
            {"OK", "확인"},           {"Save", "저장"},          {"Save All", "모두 저장"},
            {"Open", "열기"},         {"&Yes", "예(&Y)"},        {"Yes to &All", "모두 예(&A)"},
            {"&No", "아니요(&N)"},    {"N&o to All", "모두 아니요(&O)"}, {"Abort", "중단"},
            {"Retry", "다시 시도"},   {"Ignore", "무시"},        {"Close", "닫기"},
            {"Cancel", "취소"},       {"Discard", "버리기"},     {"Help", "도움말"},
            {"Apply", "적용"},        {"Reset", "초기화"},       {"Restore Defaults", "기본값 복원"},
        };
        // Sources are compared exactly, mnemonic ampersands included: "&Yes" gives "예(&Y)", while
        // "Yes" finds nothing.
        for (const auto& n : kNames)
            if (std::strcmp(source, n.english) == 0) return QString::fromUtf8(n.korean);
        return {};
    }
    // With no file loaded the base class would report itself empty; this translator answers from
    // its table instead.
    bool isEmpty() const override { return false; }
};

} // namespace

std::unique_ptr<QTranslator> standardButtonTranslator() { return std::make_unique<StandardButtonTranslator>(); }

bool installQtTranslations(const QLocale& locale) {
    static QPointer<QTranslator> installed;
    static bool qtOwn = false;
    // Later calls return the first result, whatever locale they pass.
    if (installed) return qtOwn;
    // Parented to the application, the translator is destroyed with it.
    auto* translator = new QTranslator(QCoreApplication::instance());
    // "qt_LANG" gathers the translations of every Qt module (base, multimedia, …).
    qtOwn = translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (!qtOwn) {
        delete translator;
        // For other locales without Qt's files nothing is installed and `installed` stays null, so
        // a later call tries again.
        if (locale.language() != QLocale::Korean) return false;
        // Ownership passes from the unique_ptr to the application object.
        translator = standardButtonTranslator().release();
        translator->setParent(QCoreApplication::instance());
    }
    QCoreApplication::installTranslator(translator);
    // The QPointer becomes null if the translator is deleted, so the next call installs a new one.
    installed = translator;
    return qtOwn;
}

bool installKoreanTranslations() { return installQtTranslations(QLocale(QLocale::Korean, QLocale::SouthKorea)); }

} // namespace dm::qt
