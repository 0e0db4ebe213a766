// SPDX-License-Identifier: MIT
// Tokenizer, tree builder and writer on arbitrary bytes: nothing is rejected and nothing may
// crash; every node must point back at the node that holds it. The tokens are read once where
// the tokenizer keeps them and once after they were looked at through the list: both readings
// must build the same tree and leave the same tokens.
#include "netcomp/xml.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string tokensOf(const CTokenList& list) {
    std::string out;
    for (const CToken* token : list) {
        out.append(token->GetString() ? token->GetString() : "", size_t(token->GetLength()));
        out += '\x01';
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const int half = int(size / 2);
    CTokenList tokens;
    CTokenList looked;
    // Feed the bytes in two calls: the tokenizer state carries over.
    tokens.Tokenizer(text, half);
    tokens.Tokenizer(text + half, int(size) - half);
    looked.Tokenizer(text, half);
    if (looked.GetCount() > 0) (void)looked.GetAt(0); // the tokens so far become objects
    looked.Tokenizer(text + half, int(size) - half);
    if (tokens.GetCount() != looked.GetCount()) __builtin_trap();

    CXMLParser parser;
    CXMLParser other;
    const int result = parser.Parse(&tokens);
    if (other.Parse(&looked) != result) __builtin_trap();
    if (tokensOf(tokens) != tokensOf(looked)) __builtin_trap();
    parser.SetTabSize(1);
    other.SetTabSize(1);
    const std::string text1 = parser.toText();
    if (text1 != other.toText()) __builtin_trap();
    if (parser.GetNodeCount() > 0 && text1.empty()) __builtin_trap();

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
