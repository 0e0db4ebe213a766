// SPDX-License-Identifier: MIT
// The XML component lives in netcomp and in updatesvc, compiled from the same sources, in
// updatesvc under its own class names. The desktop makes objects through one library and fills
// them through the other; this test makes and walks them through updatesvc's names, takes the
// tokenizer and the parser from a named library (dlsym on that library's handle) and mixes them
// both ways.
#include "update/xmlcomponent.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

struct Library {
    const char* path;
    // The mangled names of the functions taken from the library: netcomp's or updatesvc's.
    const char* tokenizer;
    const char* parse;
    const char* valueLong;
    void* handle = nullptr;

    template <typename Fn>
    Fn get(const char* symbol) const {
        void* address = dlsym(handle, symbol);
        Dl_info info{};
        // The definition must be this library's own, not one interposed from elsewhere.
        if (!address || !dladdr(address, &info) || std::string(info.dli_fname).find(leaf()) == std::string::npos)
            return nullptr;
        return reinterpret_cast<Fn>(address);
    }
    std::string leaf() const {
        const std::string full = path;
        return full.substr(full.rfind('/') + 1);
    }
};

// Exported functions, called with the object as the first argument (the Itanium C++ ABI).
using TokenizeFn = void (*)(CXMLTokenList*, const char*);
using ParseFn = int (*)(CXMLParser*, CXMLTokenList*);
using LongFn = long (*)(const CXMLParam*);
using EncodeFn = char* (*)(const char*);
using FreeFn = void (*)(char*);

class SharedComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        netcomp.handle = dlopen(NETCOMP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        updatesvc.handle = dlopen(UPDATESVC_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(netcomp.handle, nullptr) << dlerror();
        ASSERT_NE(updatesvc.handle, nullptr) << dlerror();
    }
    void TearDown() override {
        if (updatesvc.handle) dlclose(updatesvc.handle);
        if (netcomp.handle) dlclose(netcomp.handle);
    }
    Library netcomp{NETCOMP_LIBRARY, "_ZN10CTokenList9TokenizerEPKc", "_ZN10CXMLParser5ParseEP10CTokenList",
                    "_ZNK6CParam12GetValueLongEv"};
    Library updatesvc{UPDATESVC_LIBRARY, "_ZN13CXMLTokenList9TokenizerEPKc", "_ZN10CXMLParser5ParseEP13CXMLTokenList",
                      "_ZNK9CXMLParam12GetValueLongEv"};
};

TEST_F(SharedComponentTest, ObjectsMadeThroughOneLibraryAreFilledThroughTheOther) {
    const char* reply = "<LIST><USER ID=\"u7\"><NAME>%ea%b9%80</NAME><ABSENT>1</ABSENT></USER></LIST>";
    const Library* libraries[] = {&netcomp, &updatesvc};
    for (const Library* tokenizing : libraries) {
        for (const Library* parsing : libraries) {
            SCOPED_TRACE(tokenizing->leaf() + " tokenizes, " + parsing->leaf() + " parses");
            const auto tokenize = tokenizing->get<TokenizeFn>(tokenizing->tokenizer);
            const auto parse = parsing->get<ParseFn>(parsing->parse);
            const auto valueLong = tokenizing->get<LongFn>(tokenizing->valueLong);
            ASSERT_TRUE(tokenize && parse && valueLong);

            auto* tokens = new CXMLTokenList;
            tokenize(tokens, reply);
            CXMLParser parser;
            ASSERT_EQ(parse(&parser, tokens), 1);
            delete tokens;

            ASSERT_EQ(parser.GetNodeCount(), 1);
            const CXMLNode* user = parser.GetNode(0)->GetChild(0);
            ASSERT_NE(user, nullptr);
            EXPECT_STREQ(user->GetName(), "USER");
            const CXMLParam* id = user->GetParam(0);
            ASSERT_NE(id, nullptr);
            EXPECT_STREQ(id->GetName(), "ID");
            EXPECT_STREQ(id->GetValueString(), "u7");
            EXPECT_STREQ(user->GetChild(0)->GetChild(0)->GetName(), "%ea%b9%80");
            CXMLParam absent("ABSENT", user->GetChild(1)->GetChild(0)->GetName());
            EXPECT_EQ(valueLong(&absent), 1);
        }
    }
}

TEST_F(SharedComponentTest, EncodingBuffersCrossTheLibraries) {
    const auto encode = updatesvc.get<EncodeFn>("_Z17CfxEncodeTextDataPKc");
    const auto decode = netcomp.get<EncodeFn>("_Z17CfxDecodeTextDataPKc");
    const auto freeNetcomp = netcomp.get<FreeFn>("_Z21CfxFreeEncodeTextDataPc");
    const auto freeUpdatesvc = updatesvc.get<FreeFn>("_Z21CfxFreeEncodeTextDataPc");
    ASSERT_TRUE(encode && decode && freeNetcomp && freeUpdatesvc);
    char* encoded = encode("\xB1\xE8 a/b");
    ASSERT_NE(encoded, nullptr);
    EXPECT_STREQ(encoded, "%b1%e8%20a%2fb");
    char* decoded = decode(encoded);
    freeNetcomp(encoded);
    ASSERT_NE(decoded, nullptr);
    EXPECT_STREQ(decoded, "\xB1\xE8 a/b");
    freeUpdatesvc(decoded);
}

} // namespace
