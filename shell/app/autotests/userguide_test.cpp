// SPDX-License-Identifier: MIT
#include "platform/prompter.h"
#include "shell/app/userguide.h"
#include "shell/features/commandrouter.h"
#include "testsupport/qtapp.h"
#include "testsupport/tempdir.h"

#include <QDesktopServices>
#include <QFile>
#include <QObject>
#include <QTextBrowser>
#include <QUrl>

#include <gtest/gtest.h>

#include <fstream>

using namespace dm::app;

// Receives the addresses the desktop would open.
class GuideUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

TEST(UserGuide, HelpOpensTheInstalledGuideElseSaysItIsMissing) {
    dm::test::qtApp();
    dm::test::TempDir dir;
    dm::ScriptedPrompter scripted;
    dm::ScopedPrompter scope(scripted);
    GuideUrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    struct Unset {
        ~Unset() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    } unset;

    // An installed layout: <prefix>/bin/deskmemo and <prefix>/share/doc/deskmemo/guide/index.html.
    const auto installed = dir / "share/doc/deskmemo/guide/index.html";
    std::vector<std::filesystem::path> candidates = userGuideCandidates(dir / "bin");
    candidates.resize(1); // only the installed place: the machine's own data folders are no business of this test
    CommandRouter commands;
    UserGuide guide(commands, candidates);
    commands.execute(Command::Help);
    EXPECT_EQ(scripted.texts(), std::vector<std::string>{"도움말 파일을 찾을 수 없습니다."});
    EXPECT_TRUE(catcher.opened.isEmpty());
    EXPECT_TRUE(guide.path().empty());

    std::filesystem::create_directories(installed.parent_path());
    std::ofstream(installed) << "<html></html>";
    scripted.clear();
    commands.execute(Command::Help);
    EXPECT_TRUE(scripted.texts().empty());
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(std::filesystem::path(catcher.opened[0].toLocalFile().toStdString()),
              std::filesystem::canonical(installed));
}

TEST(UserGuide, WithoutABrowserTheGuideShowsInTheProgramsOwnWindow) {
    dm::test::qtApp();
    dm::test::TempDir dir;
    dm::ScriptedPrompter scripted;
    dm::ScopedPrompter scope(scripted);
    const auto page = dir / "guide/index.html";
    std::filesystem::create_directories(page.parent_path());
    std::vector<QUrl> offered;
    CommandRouter commands;
    UserGuide guide(commands, {page}, [&](const QUrl& url) {
        offered.push_back(url);
        return false; // no browser took it
    });

    std::ofstream(page) << "<html><body><h1>deskmemo 사용 안내</h1><p>메모 만들기</p></body></html>";
    commands.execute(Command::Help);
    ASSERT_EQ(offered.size(), 1u); // the browser was asked first
    ASSERT_NE(guide.window(), nullptr);
    EXPECT_TRUE(guide.window()->isVisible());
    EXPECT_EQ(guide.window()->windowTitle(), QStringLiteral("deskmemo 도움말"));
    EXPECT_TRUE(guide.window()->toPlainText().contains(QStringLiteral("메모 만들기")));
    EXPECT_TRUE(scripted.texts().empty());

    // A page with nothing to show is no guide: the message says so.
    std::ofstream(page, std::ios::trunc) << "<html></html>";
    commands.execute(Command::Help);
    EXPECT_EQ(scripted.texts(), std::vector<std::string>{"도움말을 열 수 없습니다: " + std::filesystem::canonical(page).string()});
}

// A build run from its tree finds the guide's source, which walks through each part of the
// program the tray menu leads to.
TEST(UserGuide, TheSourceGuideIsFoundAndCoversEveryPartOfTheProgram) {
    const std::filesystem::path source = DM_SOURCE_GUIDE_FOR_TEST;
    EXPECT_EQ(userGuideCandidates("/nonexistent").back(), source);
    QFile file(QString::fromStdString(source.string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    for (const char* part : {"id=\"memo\"", "id=\"folders\"", "id=\"send\"", "id=\"circular\"", "id=\"chat\"",
                             "id=\"addressbook\"", "lang=\"ko\""})
        EXPECT_TRUE(html.contains(QLatin1String(part))) << part;
}

#include "userguide_test.moc"
