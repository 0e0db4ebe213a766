// SPDX-License-Identifier: MIT
#include "netcomp/xmlnode.h"

#include "netcomp/xmltokenizer.h"

#include <cstring>

CXMLNodeList::CXMLNodeList() = default;
CXMLNodeList::~CXMLNodeList() { RemoveAll(); }

void CXMLNodeList::RemoveAll() {
    // Children are moved to a work list before their parent is deleted, so destroying a chain
    // of any depth takes constant stack.
    std::vector<CXMLNode*> pending;
    pending.swap(m_items);
    while (!pending.empty()) {
        CXMLNode* node = pending.back();
        pending.pop_back();
        std::vector<CXMLNode*>& children = node->m_children.m_items;
        pending.insert(pending.end(), children.begin(), children.end());
        children.clear();
        delete node;
    }
}

CXMLNode::CXMLNode() { m_name.SetString(""); }

CXMLNode::CXMLNode(const char* name, CXMLNode* parent) : m_parent(parent) { SetName(name); }

CXMLNode::CXMLNode(CToken* token, CXMLNode* parent) {
    Empty();
    m_parent = parent;
    if (token) fromToken(*token);
}

CXMLNode::~CXMLNode() = default;

const char* CXMLNode::GetName() const { return m_name.GetString() ? m_name.GetString() : ""; }
void CXMLNode::SetName(const char* name) { m_name.SetString(name ? name : ""); }
CXMLNode::NodeType CXMLNode::GetNodeType() const { return m_type; }
void CXMLNode::SetNodeType(NodeType type) { m_type = type; }
int CXMLNode::HasChild() const { return m_hasChild; }
CXMLNode* CXMLNode::GetParent() const { return m_parent; }
void CXMLNode::SetParent(CXMLNode* parent) { m_parent = parent; }
int CXMLNode::GetChildCount() const { return m_children.GetCount(); }
CXMLNode* CXMLNode::GetChild(int i) const { return m_children.GetAt(i); }
int CXMLNode::GetParamCount() const { return m_params.GetCount(); }
CParam* CXMLNode::GetParam(int i) const { return m_params.GetAt(i); }

void CXMLNode::Empty() {
    m_parent = nullptr;
    m_name.SetString("");
    m_type = Element;
    m_hasChild = 0;
    m_children.RemoveAll();
    m_params.RemoveAll();
}

void CXMLNode::fromToken(const CText& token) {
    const int length = token.GetLength();
    const char* s = token.GetString();
    if (length < 2 || s[0] != '<' || s[length - 1] != '>') {
        m_type = Text;
        m_name = token;
        return;
    }
    if (s[1] == '?' && s[length - 2] == '?') {
        m_type = Declaration;
        readNameAndAttributes(s + 2, length - 4);
        return;
    }
    const bool selfClosing = s[length - 2] == '/';
    const char* inner = s + 1;
    const int innerLength = length - 2 - (selfClosing ? 1 : 0);
    if (innerLength > 5 && std::strncmp(inner, "!--", 3) == 0 && inner[innerLength - 2] == '-' &&
        inner[innerLength - 1] == '-') {
        m_type = Comment;
        m_name.SetString(inner, innerLength);
        return;
    }
    m_type = Element;
    m_hasChild = !selfClosing;
    readNameAndAttributes(inner, innerLength);
}

void CXMLNode::readNameAndAttributes(const char* inner, int length) {
    if (length < 0) length = 0;
    int nameEnd = 0;
    while (nameEnd < length && !dm::xml::isWhite((unsigned char)inner[nameEnd])) ++nameEnd;
    m_name.SetString(inner, nameEnd);
    // The rest after the whitespace byte, trimmed on both sides.
    int first = nameEnd + 1, last = length;
    while (first < last && dm::xml::isWhite((unsigned char)inner[first])) ++first;
    while (last > first && dm::xml::isWhite((unsigned char)inner[last - 1])) --last;
    if (first < last) {
        m_params.RemoveAll();
        m_params.parse(inner + first, last - first);
    }
}

void CXMLNode::AddChild(CXMLNode* child) {
    if (!child) return;
    m_children.AddTail(child);
    m_hasChild = 1;
}

CParam* CXMLNode::paramNamed(const char* name) {
    for (CParam* param : m_params)
        if (std::strcmp(param->GetName(), name) == 0) return param;
    return nullptr;
}

void CXMLNode::SetParam(const char* name, const char* value) {
    if (!name) return;
    if (CParam* param = paramNamed(name)) {
        param->SetValue(value);
        return;
    }
    m_params.AddTail(new CParam(name, value));
}

namespace {
template <typename Number>
CText formatted(Number value) {
    CParam param;
    param.SetValue(value);
    return CText(param.GetValueString());
}
} // namespace

void CXMLNode::SetParam(const char* name, int value) { SetParam(name, formatted(long(value))); }
void CXMLNode::SetParam(const char* name, long value) { SetParam(name, formatted(value)); }
void CXMLNode::SetParam(const char* name, float value) { SetParam(name, formatted(value)); }
void CXMLNode::SetParam(const char* name, double value) { SetParam(name, formatted(value)); }
