// SPDX-License-Identifier: MIT
#include "platform/qt/autostart.h"
#include "platform/qt/dbusnames.h"
#include "platform/qt/modalcounter.h"
#include "platform/atomicfile.h"
#include "testsupport/tempdir.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

bool validBusName(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_-][A-Za-z0-9_-]*(\\.[A-Za-z_-][A-Za-z0-9_-]*)+$"));
    return name.size() <= 255 && re.match(name).hasMatch();
}

TEST(DbusNames, OneNamePerFolderWhateverItsSpelling) {
    dm::test::TempDir dir;
    std::filesystem::create_directories(dir / "a/DeskTop");
    std::filesystem::create_directories(dir / "b/DeskTop");
    std::filesystem::create_directory_symlink(dir / "a", dir / "link");
    const QString a = dm::qt::instanceServiceName(dir / "a/DeskTop");
    EXPECT_TRUE(validBusName(a)) << a.toStdString();
    EXPECT_EQ(a, dm::qt::instanceServiceName(dir.path() / "a/DeskTop/"));
    EXPECT_EQ(a, dm::qt::instanceServiceName(dir.path() / "b/../a/./DeskTop"));
    EXPECT_EQ(a, dm::qt::instanceServiceName(dir.path() / "link/DeskTop"));
    EXPECT_NE(a, dm::qt::instanceServiceName(dir / "b/DeskTop"));
    // A folder that does not exist yet still gets a stable, valid name.
    EXPECT_EQ(dm::qt::instanceServiceName(dir / "c/DeskTop"), dm::qt::instanceServiceName(dir / "c/DeskTop"));
    EXPECT_TRUE(validBusName(dm::qt::instanceServiceName("relative/한글 폴더")));
}

TEST(ModalCounter, CountsNestedScopesAndNeverGoesNegative) {
    ASSERT_EQ(dm::qt::ModalCounter::count(), 0);
    {
        dm::qt::ModalScope outer;
        {
            dm::qt::ModalScope inner;
            EXPECT_EQ(dm::qt::ModalCounter::count(), 2);
        }
        EXPECT_EQ(dm::qt::ModalCounter::count(), 1);
    }
    dm::qt::ModalCounter::lower();
    EXPECT_EQ(dm::qt::ModalCounter::count(), 0);
}

TEST(Autostart, EntryIsWrittenAndRemoved) {
    dm::test::TempDir dir;
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    EXPECT_EQ(dm::qt::autostartEntryPath(), dir / "autostart/deskmemo.desktop");
    EXPECT_FALSE(dm::qt::autostartEnabled());
    const std::string exec = dm::qt::desktopExecQuote("/opt/deskmemo") + " --home " + dm::qt::desktopExecQuote("/home/u/my memos");
    ASSERT_TRUE(dm::qt::setAutostart(true, exec));
    EXPECT_TRUE(dm::qt::autostartEnabled());
    std::string text;
    ASSERT_TRUE(dm::readWholeFile(dm::qt::autostartEntryPath(), text));
    EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(text.find("\nExec=/opt/deskmemo --home \"/home/u/my memos\"\n"), std::string::npos) << text;
    ASSERT_TRUE(dm::qt::setAutostart(false, exec));
    EXPECT_FALSE(dm::qt::autostartEnabled());
    EXPECT_TRUE(dm::qt::setAutostart(false, exec)); // already off
    unsetenv("XDG_CONFIG_HOME");
}

TEST(Autostart, ExecQuoting) {
    struct Case {
        const char* arg;
        const char* quoted;
    } cases[] = {
        {"/usr/bin/deskmemo", "/usr/bin/deskmemo"},
        {"a b", "\"a b\""},
        {"$HOME", "\"\\$HOME\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"100%", "\"100%%\""},
        {"", "\"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(dm::qt::desktopExecQuote(c.arg), c.quoted) << c.arg;
}

} // namespace
