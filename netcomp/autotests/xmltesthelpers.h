// SPDX-License-Identifier: MIT
// Helpers shared by the XML tests: tokenizing and parsing a text, and a one-line outline of a tree.
#pragma once

#include "netcomp/xml.h"

#include <string>
#include <vector>

namespace dm::xml::test {

inline std::vector<std::string> tokensOf(const std::string& text) {
    CTokenList list;
    list.Tokenizer(text.data(), int(text.size()));
    std::vector<std::string> out;
    for (const CToken* token : list) out.emplace_back(token->GetString(), size_t(token->GetLength()));
    return out;
}

inline int parseInto(CXMLParser& parser, const std::string& text) {
    auto* list = new CTokenList;
    list->Tokenizer(text.c_str());
    const int result = parser.Parse(list);
    delete list; // the tree keeps copies
    return result;
}

// Element: name, [name=value/kind ...], (children) or '*' when open without children.
// Text: "text". Comment: #name. Declaration: ?name[...].
inline std::string outline(const CXMLNode& node) {
    std::string out;
    switch (node.GetNodeType()) {
    case CXMLNode::Text:
        return "\"" + std::string(node.GetName()) + "\"";
    case CXMLNode::Comment:
        out = "#";
        break;
    case CXMLNode::Declaration:
        out = "?";
        break;
    default:
        break;
    }
    out += node.GetName();
    if (node.GetParamCount() > 0) {
        out += '[';
        for (int i = 0; i < node.GetParamCount(); ++i) {
            const CParam* p = node.GetParam(i);
            out += (i ? " " : "") + std::string(p->GetName()) + "=" + p->GetValueString() + "/" +
                   std::to_string(int(p->GetType()));
        }
        out += ']';
    }
    if (node.GetChildCount() > 0) {
        out += '(';
        for (int i = 0; i < node.GetChildCount(); ++i) {
            if (node.GetChild(i)->GetParent() != &node) out += "!parent!";
            out += (i ? " " : "") + outline(*node.GetChild(i));
        }
        out += ')';
    } else if (node.HasChild()) {
        out += '*';
    }
    return out;
}

inline std::string outline(const CXMLParser& parser) {
    std::string out;
    for (int i = 0; i < parser.GetNodeCount(); ++i) out += (i ? " " : "") + outline(*parser.GetNode(i));
    return out;
}

} // namespace dm::xml::test
