// SPDX-License-Identifier: MIT
#include "netcomp/xmlnode.h"

#include "netcomp/xmltokenizer.h"

#include <cstring>

CXMLNodeList::CXMLNodeList() = default;
CXMLNodeList::~CXMLNodeList() {
    if (m_items) RemoveAll();
}

void CXMLNodeList::RemoveAll() {
    if (m_count == 0) {
        forgetItems();
        return;
    }
    // Children are moved to a work list before their parent is deleted, so destroying a chain
    // of any depth takes constant stack.
    std::vector<CXMLNode*> pending(begin(), end());
    forgetItems();
    while (!pending.empty()) {
        CXMLNode* node = pending.back();
        pending.pop_back();
        CXMLNodeList& children = node->m_children;
        if (children.m_count > 0) {
            pending.insert(pending.end(), children.begin(), children.end());
            children.forgetItems();
        }
        dm::xml::ArenaPlacement::dispose(node);
    }
}

CXMLNode::CXMLNode() { m_name.SetString(""); }

CXMLNode::CXMLNode(const char* name, CXMLNode* parent) : m_parent(parent) { SetName(name); }

CXMLNode::CXMLNode(CToken* token, CXMLNode* parent) {
    Empty();
    m_parent = parent;
    if (token) fromToken(token->GetString(), token->GetLength(), nullptr, true);
}

CXMLNode::CXMLNode(const char* token, int length, CXMLNode* parent, dm::xml::Arena& arena, bool mayHoldNul)
    : m_parent(parent) {
    fromToken(token, length, &arena, mayHoldNul);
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
    m_hasChild = false;
    m_children.RemoveAll();
    m_params.RemoveAll();
}

void CXMLNode::setName(const char* bytes, int length, dm::xml::Arena* arena, bool mayHoldNul) {
    if (arena)
        m_name.setInArena(*arena, bytes, mayHoldNul ? int(strnlen(bytes, size_t(length))) : length); // as SetString clips
    else
        m_name.SetString(bytes, length);
}

void CXMLNode::fromToken(const char* s, int length, dm::xml::Arena* arena, bool mayHoldNul) {
    if (length < 2 || s[0] != '<' || s[length - 1] != '>') {
        m_type = Text;
        if (s)
            setName(s, length, arena, mayHoldNul);
        else
            m_name.Empty();
        return;
    }
    if (s[1] == '?' && s[length - 2] == '?') {
        m_type = Declaration;
        readNameAndAttributes(s + 2, length - 4, arena, mayHoldNul);
        return;
    }
    const bool selfClosing = s[length - 2] == '/';
    const char* inner = s + 1;
    const int innerLength = length - 2 - (selfClosing ? 1 : 0);
    if (innerLength > 5 && inner[0] == '!' && inner[1] == '-' && inner[2] == '-' && inner[innerLength - 2] == '-' &&
        inner[innerLength - 1] == '-') {
        m_type = Comment;
        setName(inner, innerLength, arena, mayHoldNul);
        return;
    }
    m_type = Element;
    m_hasChild = !selfClosing;
    readNameAndAttributes(inner, innerLength, arena, mayHoldNul);
}

void CXMLNode::readNameAndAttributes(const char* inner, int length, dm::xml::Arena* arena, bool mayHoldNul) {
    if (length < 0) length = 0;
    int nameEnd = 0;
    while (nameEnd < length && !dm::xml::isWhite((unsigned char)inner[nameEnd])) ++nameEnd;
    setName(inner, nameEnd, arena, mayHoldNul);
    // The rest after the whitespace byte, trimmed on both sides.
    int first = nameEnd + 1, last = length;
    while (first < last && dm::xml::isWhite((unsigned char)inner[first])) ++first;
    while (last > first && dm::xml::isWhite((unsigned char)inner[last - 1])) --last;
    if (first < last) {
        m_params.RemoveAll();
        m_params.parse(inner + first, last - first, arena);
    }
}

void CXMLNode::AddChild(CXMLNode* child) {
    if (!child) return;
    m_children.AddTail(child);
    m_hasChild = true;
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
