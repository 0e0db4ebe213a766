// SPDX-License-Identifier: MIT
// Tokenizer, tree builder and writer on arbitrary bytes: nothing is rejected and nothing may
// crash; every node must point back at the node that holds it.
#include "netcomp/xml.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CTokenList tokens;
    // Feed the bytes in two calls: the tokenizer state carries over.
    const int half = int(size / 2);
    tokens.Tokenizer(reinterpret_cast<const char*>(data), half);
    tokens.Tokenizer(reinterpret_cast<const char*>(data) + half, int(size) - half);
    CXMLParser parser;
    parser.Parse(&tokens);
    parser.SetTabSize(1);
    const std::string text = parser.toText();
    if (parser.GetNodeCount() > 0 && text.empty()) __builtin_trap();

    std::vector<const CXMLNode*> pending;
    for (int i = 0; i < parser.GetNodeCount(); ++i) {
        if (parser.GetNode(i)->GetParent()) __builtin_trap();
        pending.push_back(parser.GetNode(i));
    }
    while (!pending.empty()) {
        const CXMLNode* node = pending.back();
        pending.pop_back();
        for (int p = 0; p < node->GetParamCount(); ++p) {
            (void)node->GetParam(p)->GetValueLong();
            (void)node->GetParam(p)->GetValueFloat();
        }
        for (int c = 0; c < node->GetChildCount(); ++c) {
            if (node->GetChild(c)->GetParent() != node) __builtin_trap();
            pending.push_back(node->GetChild(c));
        }
    }
    return 0;
}
