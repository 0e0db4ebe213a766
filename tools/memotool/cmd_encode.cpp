// SPDX-License-Identifier: MIT
// memotool encode TEXT / decode TEXT: the percent-encoding of the server form fields. TEXT is
// UTF-8 on the command line and CP949 inside, as the servers see it.
#include "command.h"

#include "netcomp/textencoding.h"
#include "platform/cp949.h"

#include <iostream>

namespace {

int printConverted(const std::vector<std::string>& args, char* (*convert)(const char*), const char* usage) {
    if (args.size() != 1) return memotool::fail(usage);
    const std::string cp949 = dm::cp949::fromUtf8(args[0]);
    char* result = convert(cp949.c_str());
    std::cout << (result ? dm::cp949::toUtf8(result) : std::string()) << "\n";
    CfxFreeEncodeTextData(result);
    return 0;
}

int runEncode(const std::vector<std::string>& args) {
    return printConverted(args, CfxEncodeTextData, "usage: memotool encode TEXT");
}

int runDecode(const std::vector<std::string>& args) {
    return printConverted(args, CfxDecodeTextData, "usage: memotool decode TEXT");
}

} // namespace

REGISTER_COMMAND("encode", "encode TEXT  percent-encode TEXT (as CP949) as the server form fields are", runEncode);
REGISTER_COMMAND("decode", "decode TEXT  decode a percent-encoded server value (printed from CP949)", runDecode);
