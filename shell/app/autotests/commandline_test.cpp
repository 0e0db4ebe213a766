// SPDX-License-Identifier: MIT
#include "shell/app/commandline.h"

#include <gtest/gtest.h>

namespace {
using dm::app::parseCommandLine;
using dm::app::Request;

TEST(CommandLine, PortSwitch) {
    struct Case {
        std::vector<std::string> args;
        int port;
    } cases[] = {
        {{"/P", "9800"}, 9800},
        {{"/p9800"}, 9800},
        {{"/P 9800"}, 9800},
        {{"/P   1234"}, 1234},
        {{"/P", "0"}, 9710},            // 0 gives the standard port
        {{"/Pabc"}, 9710},              // no number reads as 0
        {{"/P", "12ab"}, 12},           // the number is read up to the first non-digit
        {{"/P9800\"ignored"}, 9800},    // text ends at a double quote
        {{"/P\"9800"}, 9710},
        {{"/P", "70000"}, 9710},        // no such port
        {{"/P99999999999999999999999"}, 9710},
        {{"/P"}, 9710},                 // switch at the end
        {{"/P", "--quit"}, 9710},       // the next switch is not the number
        {{"other", "/X", "/P8000", "more"}, 8000},
        {{}, 0},
        {{"9800"}, 0},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += "[" + a + "]";
        EXPECT_EQ(parseCommandLine(c.args).port, c.port) << shown;
    }
}

TEST(CommandLine, HomeAddressAndRequests) {
    auto line = parseCommandLine({"--home", "/tmp/a b", "--address", "127.0.0.2", "--quit", "/P", "9800"});
    EXPECT_EQ(line.home, "/tmp/a b");
    EXPECT_EQ(line.address, "127.0.0.2");
    EXPECT_EQ(line.request, Request::Quit);
    EXPECT_EQ(line.port, 9800);

    line = parseCommandLine({"--home=/h", "--address=10.0.0.1", "--new-at-mouse"});
    EXPECT_EQ(line.home, "/h");
    EXPECT_EQ(line.address, "10.0.0.1");
    EXPECT_EQ(line.request, Request::NewMemoAtMouse);

    EXPECT_EQ(parseCommandLine({"--new"}).request, Request::NewMemo);
    EXPECT_EQ(parseCommandLine({"--broadcast"}).request, Request::Broadcast);
    EXPECT_EQ(parseCommandLine({"--unknown", "x"}).request, Request::None);
    EXPECT_TRUE(parseCommandLine({"--home", "/h", "--version"}).version);
    EXPECT_TRUE(parseCommandLine({"-h"}).help);
    EXPECT_TRUE(parseCommandLine({"--help", "--quit"}).help);
    EXPECT_FALSE(parseCommandLine({"--home", "--help"}).help); // the folder's name, not the switch
    // A switch that lacks its value is ignored.
    line = parseCommandLine({"--address"});
    EXPECT_TRUE(line.address.empty());
}

} // namespace
