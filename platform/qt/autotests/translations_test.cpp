// SPDX-License-Identifier: MIT
#include "platform/prompter.h"
#include "platform/qt/dialogbuttons.h"
#include "platform/qt/qtprompter.h"
#include "platform/qt/translations.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// One application for the test program, gone before static destructors run.
class AppEnvironment : public ::testing::Environment {
public:
    // argc and argv are static because QApplication keeps referring to them for its whole
    // lifetime.
    void SetUp() override {
        static int argc = 1;
        static char name[] = "translations_test";
        static char* argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
    }
    // Deleting here destroys the application before static destructors run.
    void TearDown() override { delete m_app; }

private:
    QApplication* m_app = nullptr;
};
::testing::Environment* const g_app = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// A button's text without its mnemonic, "&" or the Korean "(&Y)" form.
QString bare(QString text) {
    // Strips a trailing "(Y)" or "(&Y)", then any remaining '&': "예(&Y)" becomes "예" and "&Yes"
    // becomes "Yes".
    static const QRegularExpression mnemonic(QStringLiteral("\\(&?.\\)$"));
    return text.remove(mnemonic).remove(QLatin1Char('&'));
}

// Sorted so that comparisons do not depend on the order in which the style lays out the buttons.
// For example, 아니요, 예, 취소 sort in code-point order.
QStringList buttonTexts(const QDialogButtonBox* box) {
    QStringList texts;
    for (QAbstractButton* b : box->buttons()) texts << bare(b->text());
    texts.sort();
    return texts;
}

} // namespace

// Runs before Qt's translations are installed (below), so Qt's own English texts show here.
TEST(Translations, StandardButtonsAreKoreanEvenWithoutQtsTranslations) {
    // The translator is installed and removed around each reading, so the English text is read
    // without it and the Korean text with it.
    const std::unique_ptr<QTranslator> ours = dm::qt::standardButtonTranslator();
    // Standard buttons are single-bit flags, so shifting left walks each one from FirstButton to
    // LastButton.
    for (int b = QDialogButtonBox::FirstButton; b <= QDialogButtonBox::LastButton; b <<= 1) {
        const auto which = QDialogButtonBox::StandardButton(b);
        // A new box is built for each reading because a button takes its text when it is created.
        const QString english = QDialogButtonBox(which).button(which)->text();
        QCoreApplication::installTranslator(ours.get());
        const QString korean = QDialogButtonBox(which).button(which)->text();
        QCoreApplication::removeTranslator(ours.get());
        EXPECT_NE(korean, english);
        // 0xAC00 is the first Hangul syllable, so this proves the text contains Korean rather than
        // merely differing from the English.
        EXPECT_TRUE(std::any_of(korean.begin(), korean.end(), [](QChar c) { return c.unicode() >= 0xAC00; }))
            << english.toStdString() << " -> " << korean.toStdString();
    }
    // The translation is keyed by context: the standard buttons' texts live under QPlatformTheme.
    EXPECT_EQ(ours->translate("QPlatformTheme", "OK"), QString::fromUtf8("확인"));
    // An empty translation means "not translated here", so Qt keeps its own text for other
    // contexts.
    EXPECT_TRUE(ours->translate("QColorDialog", "OK").isEmpty()); // other texts stay Qt's
}

TEST(Translations, QtDialogsAndEveryPromptSpeakKorean) {
    // Needs Qt's own Korean catalogue on the system. This test comes after the one above in the
    // file, and gtest runs tests in that order, which is why that test still sees English.
    ASSERT_TRUE(dm::qt::installKoreanTranslations()) << "Qt's translations (qt6-translations-l10n) are missing";
    EXPECT_TRUE(dm::qt::installKoreanTranslations()); // once is enough

    // Four standard buttons together, each checked after the mnemonic is stripped.
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No);
    EXPECT_EQ(bare(box.button(QDialogButtonBox::Ok)->text()), QString::fromUtf8("확인"));
    EXPECT_EQ(bare(box.button(QDialogButtonBox::Cancel)->text()), QString::fromUtf8("취소"));
    EXPECT_EQ(bare(box.button(QDialogButtonBox::Yes)->text()), QString::fromUtf8("예"));
    EXPECT_EQ(bare(box.button(QDialogButtonBox::No)->text()), QString::fromUtf8("아니요"));

    QColorDialog colours;
    // The title comes from Qt's catalogue, not from standardButtonTranslator.
    EXPECT_EQ(colours.windowTitle(), QString::fromUtf8("색 선택"));

    // A question through the desktop's prompter: its buttons as the user sees them.
    dm::qt::QtPrompter prompter(QStringLiteral("deskmemo"));
    QStringList seen;
    // Fires inside the blocking ask. It records the button texts the user sees and clicks No to
    // end the dialog.
    QTimer::singleShot(0, [&seen] {
        auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!shown) return;
        seen = buttonTexts(shown->findChild<QDialogButtonBox*>());
        shown->button(QMessageBox::No)->click();
    });
    // The click on No must come back as PromptAnswer::No from a three-button question.
    EXPECT_EQ(prompter.ask({"질문", {}, dm::PromptIcon::Question, dm::PromptButtons::YesNoCancel}), dm::PromptAnswer::No);
    EXPECT_EQ(seen, (QStringList{QString::fromUtf8("아니요"), QString::fromUtf8("예"), QString::fromUtf8("취소")}));
}

namespace {
// A dialog that refuses "확인" while its field is empty, as the dialogs that check their input do.
class CheckingDialog : public QDialog {
public:
    // Parented to the dialog through this, so it is shown and destroyed with it.
    QLineEdit field{this};
    int refused = 0;
    // Reached through the virtual call when okCancelButtons' OK is clicked; returning early keeps
    // the dialog open.
    void accept() override {
        if (field.text().isEmpty()) {
            ++refused;
            return;
        }
        QDialog::accept();
    }
};
} // namespace

TEST(DialogButtons, KoreanOkAndCancelReachTheDialogsOwnAcceptAndReject) {
    CheckingDialog dialog;
    // The box must be a child of the dialog so that it is laid out in it and freed with it.
    QDialogButtonBox* box = dm::qt::okCancelButtons(&dialog);
    ASSERT_EQ(box->parent(), &dialog);
    EXPECT_EQ(buttonTexts(box).size(), 2);
    QPushButton* ok = box->button(QDialogButtonBox::Ok);
    QPushButton* cancel = box->button(QDialogButtonBox::Cancel);
    ASSERT_TRUE(ok && cancel);
    EXPECT_EQ(ok->text(), QString::fromUtf8("확인"));
    EXPECT_EQ(cancel->text(), QString::fromUtf8("취소"));
    // As the default button, OK is pressed by Enter.
    EXPECT_TRUE(ok->isDefault());

    // open() shows the dialog without blocking, so the clicks can follow at once.
    dialog.open();
    ok->click();
    EXPECT_EQ(dialog.refused, 1) << "the override decides";
    // After the refusal the dialog stays shown, proving that the base accept() was not called.
    EXPECT_TRUE(dialog.isVisible());
    dialog.field.setText(QStringLiteral("x"));
    ok->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());

    // Reopened so that Cancel can be checked on a visible dialog.
    dialog.open();
    cancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    QDialog alone;
    // OkOnly must give a single button and no Cancel.
    QDialogButtonBox* okOnly = dm::qt::okCancelButtons(&alone, dm::qt::DialogButtons::OkOnly);
    EXPECT_EQ(okOnly->buttons().size(), 1);
    EXPECT_EQ(okOnly->button(QDialogButtonBox::Cancel), nullptr);
}
