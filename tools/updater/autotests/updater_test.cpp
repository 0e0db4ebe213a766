// SPDX-License-Identifier: MIT
// deskmemo-updater run as the update check starts it, against a local update server, with
// stand-ins for the package tool and the page opener on PATH that note how they were called.
#include "platform/registry.h"
#include "testsupport/tempdir.h"
#include "testsupport/updateserver.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QProcess>
#include <QThread>

#include <fstream>
#include <sstream>

namespace {

using dm::reg::Hive;
namespace fs = std::filesystem;

// The product key holds Path and Name; the service key above it holds CheckUrl.
const char* const kProductKey = "Software\\Vantrel\\VelUpdate2\\Product\\DESKMEMO";
const char* const kServiceKey = "Software\\Vantrel\\VelUpdate2";

// Reads the whole file as bytes; a file that does not exist yields an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every test gets its own temporary folder, registry file in it and local update server, so no
// state passes between tests.
class UpdaterProgramTest : public ::testing::Test {
protected:
    // QCoreApplication keeps the argc and argv it was given, so they are statics that outlive
    // every test, and the instance is made only once per process.
    void SetUp() override {
        static int argc = 1;
        static char name[] = "updater_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);

        // runUpdater puts this bin folder first on PATH, so the updater finds the scripts below
        // instead of the system's tools; pkexec's "$4" is the package path after apt-get, install
        // and --yes.
        fs::create_directories(dir / "bin");
        // pkexec: notes its arguments and keeps a copy of the package it was given.
        script("pkexec", "echo \"$@\" > '" + (dir / "pkexec-args").string() + "'\ncp \"$4\" '" +
                             (dir / "installed").string() + "'\n");
        // apt-get only has to exist for the updater's lookup; the pkexec script never runs it.
        script("apt-get", "exit 1\n");
        // echo adds a newline, which the page check in the hash test expects.
        script("xdg-open", "echo \"$1\" > '" + (dir / "opened").string() + "'\n");
        // Path points at this script, so the file "restarted" shows the product was started again
        // after the install.
        script("deskmemo", "echo started > '" + (dir / "restarted").string() + "'\n");
        // Deleting this value in NothingToDoIsSaid leaves the updater with no server to ask,
        // giving exit code 2.
        store.setString(Hive::LocalMachine, kServiceKey, "CheckUrl", server.url("/%s/check.php"));
        store.setString(Hive::LocalMachine, kProductKey, "Path", (dir / "bin/deskmemo").string());
        store.setString(Hive::LocalMachine, kProductKey, "Name", "deskmemo");
        // packageUrl below names the URL under which the server hands out these bytes.
        server.setFile("deskmemo_2.0_amd64.deb", package);
    }
    void script(const std::string& name, const std::string& body) {
        const fs::path path = dir / "bin" / name;
        std::ofstream(path) << "#!/bin/sh\n" << body;
        // owner_all makes the script readable, writable and executable by its owner.
        fs::permissions(path, fs::perms::owner_all);
    }
    // Each parameter string begins with a space so it follows the RES attribute; an empty string
    // gives a reply with no PACKAGE, SHA256 or PAGE.
    void offer(const std::string& parameters) {
        server.setReply("deskmemo", "<VELUPDATE RES=\"ACK\"" + parameters + "><VER>2.0.0.0</VER></VELUPDATE>");
    }
    std::string packageHash() const {
        // toHex gives lowercase hexadecimal, the form the reply's SHA256 attribute is compared in.
        return QCryptographicHash::hash(QByteArray::fromStdString(package), QCryptographicHash::Sha256).toHex().toStdString();
    }
    int runUpdater(const QStringList& arguments = {QStringLiteral("DESKMEMO")}) {
        QProcess updater;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VANTREL_REGISTRY"), QString::fromStdString((dir / "registry").string()));
        // The registry file is the same one `store` writes, so the updater reads the values SetUp
        // stored.
        env.insert(QStringLiteral("PATH"), QString::fromStdString((dir / "bin").string()) + ":" + env.value("PATH"));
        updater.setProcessEnvironment(env);
        updater.start(QStringLiteral(UPDATER_EXE), arguments);
        // -1 marks an updater still running after 60 seconds; stderr is kept in `output` for
        // failure messages.
        if (!updater.waitForFinished(60000)) return -1;
        output = updater.readAllStandardError().toStdString();
        return updater.exitCode();
    }
    bool waitFor(const fs::path& file) {
        // xdg-open and deskmemo are started detached and may write after the updater exits, so
        // this polls up to 100 × 50 ms = 5 s for a non-empty file.
        for (int i = 0; i < 100 && !(fs::exists(file) && fs::file_size(file) > 0); ++i) QThread::msleep(50);
        return fs::exists(file);
    }

    dm::test::TempDir dir;
    // Members are built in declaration order: dir exists before the store opens its registry, and
    // server before packageUrl asks it for a URL.
    dm::reg::Store store{dir / "registry"};
    dm::test::UpdateServer server;
    const std::string package = "!<arch>\ndebian-binary   stand-in package";
    const std::string packageUrl = server.url("/files/deskmemo_2.0_amd64.deb");
    const std::string page = "https://example.invalid/deskmemo/download";
    std::string output;
};

TEST_F(UpdaterProgramTest, AMatchingPackageGoesToThePackageToolAndTheProductStartsAgain) {
    offer(" PACKAGE=\"" + packageUrl + "\" SHA256=\"" + packageHash() + "\" PAGE=\"" + page + "\"");
    EXPECT_EQ(runUpdater(), 0) << output;
    const std::string arguments = readFile(dir / "pkexec-args");
    // rfind with position 0 is a prefix check: the arguments must start with the apt-get path,
    // install, --yes and an absolute package path.
    EXPECT_EQ(arguments.rfind((dir / "bin/apt-get").string() + " install --yes /", 0), 0u) << arguments;
    EXPECT_NE(arguments.find("deskmemo_2.0_amd64.deb"), std::string::npos) << arguments;
    EXPECT_EQ(readFile(dir / "installed"), package);
    EXPECT_FALSE(fs::exists(dir / "opened"));
    EXPECT_TRUE(waitFor(dir / "restarted"));
}

TEST_F(UpdaterProgramTest, WithoutAMatchingHashTheDownloadPageOpensInstead) {
    // A well-formed hash that does not match, no hash at all, and no package at all: each must end
    // with exit code 3 and the page opened.
    const std::string cases[] = {
        " PACKAGE=\"" + packageUrl + "\" SHA256=\"" + std::string(64, 'e') + "\" PAGE=\"" + page + "\"",
        " PACKAGE=\"" + packageUrl + "\" PAGE=\"" + page + "\"", // no hash published
        " PAGE=\"" + page + "\"",                                 // no package at all
    };
    for (const std::string& parameters : cases) {
        // Removes the previous case's file so waitFor sees this run's write; pkexec is never run,
        // so pkexec-args must stay absent throughout.
        fs::remove(dir / "opened");
        offer(parameters);
        EXPECT_EQ(runUpdater(), 3) << parameters << "\n" << output;
        EXPECT_FALSE(fs::exists(dir / "pkexec-args")) << parameters;
        EXPECT_TRUE(waitFor(dir / "opened"));
        EXPECT_EQ(readFile(dir / "opened"), page + "\n");
    }
}

TEST_F(UpdaterProgramTest, NothingToDoIsSaid) {
    offer("");
    // A reply with neither package nor page gives 1; no argument gives 2 from the usage check, and
    // no CheckUrl gives 2 with its message.
    EXPECT_EQ(runUpdater(), 1);
    EXPECT_FALSE(fs::exists(dir / "opened"));
    EXPECT_EQ(runUpdater({}), 2);
    store.deleteValue(Hive::LocalMachine, kServiceKey, "CheckUrl");
    EXPECT_EQ(runUpdater(), 2);
    EXPECT_NE(output.find("no answer from the update server"), std::string::npos) << output;
}

} // namespace
