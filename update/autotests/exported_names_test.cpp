// SPDX-License-Identifier: MIT
// The desktop program and other callers link netcomp and updatesvc by name: every class member
// and function of their interfaces must be in the libraries' dynamic symbol tables, as
// `nm -D --defined-only` lists them, and not only in the headers as inline code.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// The XML component and text encoding under netcomp's names, demangled. An entry ending in '('
// matches any parameter list (those that take or return the library's string type).
const char* const kXmlComponent[] = {
    "CText::CText()", "CText::CText(char const*)", "CText::CText(CText const&)", "CText::~CText()",
    "CText::operator=(CText const&)", "CText::operator=(char const*)", "CText::SetString(char const*)",
    "CText::SetString(char const*, int)", "CText::Append(char)", "CText::AddString(char const*)",
    "CText::AddString(char const*, int)", "CText::Empty()", "CText::IsEmpty() const", "CText::GetLength() const",
    "CText::GetString() const", "CText::GetAt(int) const", "CText::SetAt(int, char)", "CText::Mid(int, int) const",
    "CText::Left(int) const", "CText::Right(int) const", "CText::Find(char) const", "CText::ReverseFind(char) const",
    "CText::FindWhite() const", "CText::TrimLeft()", "CText::TrimRight()", "CText::Compare(char const*, int) const",
    "CText::NCompare(char const*, int, int) const", "CText::operator+=(char)", "CText::operator+=(char const*)",
    "CText::operator+=(CText const&)", "CText::operator==(char const*) const", "CText::operator!=(char const*) const",
    "CText::operator==(CText const&) const", "CText::operator!=(CText const&) const", "CText::operator[](int) const",
    "CText::operator char const*() const", "CText::SetGrowBy(int)", "CText::Strip()",

    "CToken::CToken()", "CToken::CToken(char const*)", "CToken::CToken(CToken const&)", "CToken::~CToken()",

    "CTokenList::CTokenList()", "CTokenList::~CTokenList()", "CTokenList::Tokenizer(char const*)",
    "CTokenList::Tokenizer(char const*, int)", "CTokenList::Push(CTokenList::TokenState)", "CTokenList::Pop()",
    "CTokenList::GetState() const", "CTokenList::SetState(CTokenList::TokenState)",

    "CParam::CParam()", "CParam::CParam(char const*, char const*)", "CParam::~CParam()", "CParam::SetName(char const*)",
    "CParam::GetName() const", "CParam::SetValue(char const*)", "CParam::SetValue(int)", "CParam::SetValue(long)",
    "CParam::SetValue(float)", "CParam::SetValue(double)", "CParam::GetValueString() const",
    "CParam::GetValueLong() const", "CParam::GetValueFloat() const", "CParam::SetType(CParam::StartType)",
    "CParam::GetType() const", "CParam::Empty()", "CParam::Write(",

    "CParamList::CParamList()", "CParamList::~CParamList()", "CParamList::Parse(char const*)",
    "CParamList::AddParam(char const*, char const*)", "CParamList::SkipWhite(char const*, int)",

    "CXMLNode::CXMLNode()", "CXMLNode::CXMLNode(char const*, CXMLNode*)", "CXMLNode::CXMLNode(CToken*, CXMLNode*)",
    "CXMLNode::~CXMLNode()", "CXMLNode::GetName() const", "CXMLNode::SetName(char const*)",
    "CXMLNode::GetNodeType() const", "CXMLNode::SetNodeType(CXMLNode::NodeType)", "CXMLNode::HasChild() const",
    "CXMLNode::SetParent(CXMLNode*)", "CXMLNode::GetChildCount() const", "CXMLNode::GetChild(int) const",
    "CXMLNode::AddChild(CXMLNode*)", "CXMLNode::GetParamCount() const", "CXMLNode::GetParam(int) const",
    "CXMLNode::SetParam(char const*, char const*)", "CXMLNode::SetParam(char const*, int)",
    "CXMLNode::SetParam(char const*, long)", "CXMLNode::SetParam(char const*, float)",
    "CXMLNode::SetParam(char const*, double)", "CXMLNode::Empty()", "CXMLNode::Write(",

    "CXMLNodeList::CXMLNodeList()", "CXMLNodeList::~CXMLNodeList()",

    "CXMLParser::CXMLParser()", "CXMLParser::~CXMLParser()", "CXMLParser::Parse(CTokenList*)",
    "CXMLParser::GetNodeCount() const", "CXMLParser::GetNode(int) const", "CXMLParser::AddNode(CXMLNode*)",
    "CXMLParser::Empty()", "CXMLParser::SetTabSize(int)", "CXMLParser::Read(char const*)",
    "CXMLParser::Write(char const*) const", "CXMLParser::WriteConsoleA() const",

    "CfxEncodeTextData(char const*)", "CfxDecodeTextData(char const*)", "CfxFreeEncodeTextData(char*)",
};

// The updater's own interface.
const char* const kUpdater[] = {
    "CVelUpdate2Host::CVelUpdate2Host()", "CVelUpdate2Host::~CVelUpdate2Host()",
    "CVelUpdate2Host::InitUpdate(char const*, int)", "CVelUpdate2Host::CheckInterval()",
    "CVelUpdate2Host::GetNextCheckInterval()", "CVelUpdate2Host::SetNextCheckInterval(int)",
    "CVelUpdate2Host::CheckUpdate()", "CVelUpdate2Host::UpdateProduct()",

    "CVelUpdate2Lib::CVelUpdate2Lib()", "CVelUpdate2Lib::~CVelUpdate2Lib()",
    "CVelUpdate2Lib::InitUpdate(char const*, int)", "CVelUpdate2Lib::CheckInterval()",
    "CVelUpdate2Lib::GetNextCheckInterval()", "CVelUpdate2Lib::SetNextCheckInterval(int)",
    "CVelUpdate2Lib::CheckUpdate()", "CVelUpdate2Lib::UpdateProduct()",
    "CVelUpdate2Lib::SetDownloadProgress(long long, long long)",

    "CVelUpdateReg::CVelUpdateReg()", "CVelUpdateReg::~CVelUpdateReg()", "CVelUpdateReg::OpenProduct(char const*)",
    "CVelUpdateReg::GetPath() const", "CVelUpdateReg::GetName() const", "CVelUpdateReg::GetIcon() const",
    "CVelUpdateReg::GetUpdaterPath() const",

    "CVelUpdateHttp::CVelUpdateHttp()", "CVelUpdateHttp::~CVelUpdateHttp()",
    "CVelUpdateHttp::GetHttpFile(char const*, char const*, CVelUpdateHttpProg*)",
    "CVelUpdateHttp::GetHttpXml(char const*, char const*, CXMLParser*)", "CVelUpdateHttp::CancelMode(",
    "CVelUpdateHttp::IsCanceled() const",

    "CVelUpdateHttpProg::~CVelUpdateHttpProg()", "typeinfo for CVelUpdateHttpProg",

    "CfxAppendSlash(", "CfxFileExist(char const*)", "CfxGetPath(", "CfxGetModulePath(", "CfxLoadBitmap(",
    "CfxFileExistExclusive(char const*)", "CfxSubtractSlash(", "CfxDirectoryExist(char const*)",
    "CfxCreatePreviewPath(", "CfxCreateScrpEditPath(", "CfxCreateDirectory(char const*)",
    "CfxRemoveDirectory(char const*)", "CfxGetFileTimeString(", "CfxGetFileSizeString(", "CfxGetSizeString(",
    "CfxGetTimeString(", "CfxGetPriority(", "MD5_HexDigest(", "MD5_RawDigest(", "MD5_Challenge(",
};

// updatesvc's names for five of the component's classes.
std::string updaterNames(std::string name) {
    // \b requires a word boundary, so \bCToken\b does not touch CTokenList (the L is a word
    // character) and CParam does not touch CParamList; CTokenList::Push(CTokenList::TokenState)
    // becomes CXMLTokenList::Push(CXMLTokenList::TokenState), while CXMLNode, CXMLParser and
    // CfxEncodeTextData stay as they are.
    static const std::pair<std::regex, const char*> kRenames[] = {
        {std::regex(R"(\bCText\b)"), "CXMLText"},           {std::regex(R"(\bCToken\b)"), "CXMLToken"},
        {std::regex(R"(\bCTokenList\b)"), "CXMLTokenList"}, {std::regex(R"(\bCParam\b)"), "CXMLParam"},
        {std::regex(R"(\bCParamList\b)"), "CXMLParamList"},
    };
    // Each pattern runs on the previous one's result; no replacement text matches a later pattern,
    // so the order does not change the outcome.
    for (const auto& [pattern, replacement] : kRenames) name = std::regex_replace(name, pattern, replacement);
    return name;
}

// The demangled names the library defines in its dynamic symbol table.
std::set<std::string> definedNames(const char* library) {
    std::set<std::string> names;
    // -D reads the dynamic symbol table, --defined-only drops the library's imports and -C
    // demangles; the path is single-quoted for the shell.
    const std::string command = std::string(NM_PROGRAM) + " -D --defined-only -C '" + library + "'";
    FILE* pipe = popen(command.c_str(), "r");
    // A failed popen, like an nm that prints nothing, yields an empty set, which both tests stop
    // on.
    if (!pipe) return names;
    char line[4096];
    // fgets reads at most 4095 characters, so a longer line arrives in pieces.
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        // "<address> <type> <name>"
        const size_t firstSpace = text.find(' ');
        // nm prints "<address> <type letter> <name>", so the name starts three characters past the
        // first space; for "0000000000012340 T CText::Empty()" that is 16 + 3 = 19. Shorter lines
        // are skipped.
        if (firstSpace == std::string::npos || text.size() < firstSpace + 3) continue;
        names.insert(text.substr(firstSpace + 3));
    }
    pclose(pipe);
    return names;
}

// The wanted names that `defined` lacks, in the order they were wanted.
std::vector<std::string> missing(const std::set<std::string>& defined, const std::vector<std::string>& wanted) {
    std::vector<std::string> absent;
    for (const std::string& name : wanted) {
        bool found = false;
        // In a sorted set every entry starting with the stem follows lower_bound(stem)
        // contiguously; a match also needs '(' or '[' right after the stem, so "CfxGetPath("
        // accepts CfxGetPath(...) and a tagged CfxGetPath[abi:...](...) but not a longer name such
        // as CfxGetPathX(...).
        if (name.back() == '(') {
            // Any parameter list, and the ABI tag of functions that return a string.
            const std::string stem = name.substr(0, name.size() - 1);
            for (auto it = defined.lower_bound(stem); it != defined.end() && it->compare(0, stem.size(), stem) == 0; ++it)
                if (it->size() > stem.size() && ((*it)[stem.size()] == '(' || (*it)[stem.size()] == '[')) found = true;
        } else {
            // Exact names must match nm's demangled spelling, for instance "char const*" rather
            // than "const char*" and a trailing " const".
            found = defined.count(name) != 0;
        }
        if (!found) absent.push_back(name);
    }
    return absent;
}

// One name per indented line for the failure message.
std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += "\n  " + name;
    return text;
}

TEST(ExportedNames, NetcompExportsTheXmlComponentUnderItsNames) {
    const std::set<std::string> defined = definedNames(NETCOMP_LIBRARY);
    // Without this stop an nm failure would report every wanted name as missing.
    ASSERT_FALSE(defined.empty()) << "nm listed nothing for " << NETCOMP_LIBRARY;
    const std::vector<std::string> wanted(std::begin(kXmlComponent), std::end(kXmlComponent));
    const std::vector<std::string> absent = missing(defined, wanted);
    EXPECT_TRUE(absent.empty()) << "not exported:" << joined(absent);
}

// The XML component must appear under the renamed classes; the updater's own interface is added
// only when DM_WITH_UPDATER is nonzero.
TEST(ExportedNames, UpdatesvcExportsTheXmlComponentUnderItsOwnNamesAndTheUpdater) {
    const std::set<std::string> defined = definedNames(UPDATESVC_LIBRARY);
    ASSERT_FALSE(defined.empty()) << "nm listed nothing for " << UPDATESVC_LIBRARY;
    std::vector<std::string> wanted;
    for (const char* name : kXmlComponent) wanted.push_back(updaterNames(name));
    if (DM_WITH_UPDATER) wanted.insert(wanted.end(), std::begin(kUpdater), std::end(kUpdater));
    const std::vector<std::string> absent = missing(defined, wanted);
    EXPECT_TRUE(absent.empty()) << "not exported:" << joined(absent);
    // The updater's classes are its own, not netcomp's under another header.
    EXPECT_EQ(defined.count("CText::GetLength() const"), 0u);
    EXPECT_EQ(defined.count("CTokenList::Tokenizer(char const*)"), 0u);
}

} // namespace
