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
    // Depth first with an explicit stack of the lists being emptied, so that freeing a chain of
    // any depth takes constant call stack; a node goes after its children.
    struct Frame {
        CXMLNode* owner; // whose children these are; null for this list's own
        TakenItems items;
        int next;
    };
    std::vector<Frame> stack;
    stack.push_back({nullptr, takeItems(), 0});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next < frame.items.count) {
            CXMLNode* node = frame.items.items[frame.next++];
            if (node->m_children.m_count > 0)
                stack.push_back({node, node->m_children.takeItems(), 0});
            else
                release(node);
            continue;
        }
        CXMLNode* owner = frame.owner;
        frame.items.free();
        stack.pop_back();
        if (owner) release(owner);
    }
}

void CXMLNodeList::release(CXMLNode* node) {
    // A node a parser built and nobody changed holds nothing outside the parser's arena: its
    // destructor would do nothing, so it is skipped (the arena frees the memory).
    if (node->m_arenaMark.isSet() && node->m_name.m_borrowed && node->m_params.GetCount() == 0 && !node->m_children.m_items)
        return;
    dm::xml::ArenaPlacement::dispose(node);
}

// What a token stands for, as spans of its bytes.
struct CXMLNode::TokenShape {
    NodeType type;
    bool hasChild;
    const char* name; // the name, or the whole text; null for a text token without bytes
    int nameLength;
    const char* attributes; // trimmed; attributesLength 0 when there are none
    int attributesLength;
};

namespace {

// Element names end at whitespace; most bytes are above ' ', which settles them at once.
bool endsName(unsigned char c) { return c <= ' ' && dm::xml::isWhite(c); }

} // namespace

CXMLNode::TokenShape CXMLNode::shapeOf(const char* s, int length) {
    if (length < 2 || s[0] != '<' || s[length - 1] != '>') return {Text, false, s, length, nullptr, 0};
    NodeType type = Element;
    bool hasChild = false;
    const char* inner;
    int innerLength;
    if (s[1] == '?' && s[length - 2] == '?') {
        type = Declaration;
        inner = s + 2;
        innerLength = length - 4;
    } else {
        const bool selfClosing = s[length - 2] == '/';
        inner = s + 1;
        innerLength = length - 2 - (selfClosing ? 1 : 0);
        if (innerLength > 5 && inner[0] == '!' && inner[1] == '-' && inner[2] == '-' && inner[innerLength - 2] == '-' &&
            inner[innerLength - 1] == '-')
            return {Comment, false, inner, innerLength, nullptr, 0};
        hasChild = !selfClosing;
    }
    // The name up to the first whitespace byte; the rest after that byte, trimmed on both sides,
    // holds the attributes.
    if (innerLength < 0) innerLength = 0;
    int nameEnd = 0;
    while (nameEnd < innerLength && !endsName((unsigned char)inner[nameEnd])) ++nameEnd;
    int first = nameEnd + 1, last = innerLength;
    while (first < last && dm::xml::isWhite((unsigned char)inner[first])) ++first;
    while (last > first && dm::xml::isWhite((unsigned char)inner[last - 1])) --last;
    return {type, hasChild, inner, nameEnd, inner + first, first < last ? last - first : 0};
}

CXMLNode::CXMLNode() { m_name.SetString(""); }

CXMLNode::CXMLNode(const char* name, CXMLNode* parent) : m_parent(parent) { SetName(name); }

CXMLNode::CXMLNode(CToken* token, CXMLNode* parent) {
    Empty();
    m_parent = parent;
    if (!token) return;
    const TokenShape shape = shapeOf(token->GetString(), token->GetLength());
    m_type = shape.type;
    m_hasChild = shape.hasChild;
    if (shape.name)
        m_name.SetString(shape.name, shape.nameLength);
    else
        m_name.Empty();
    if (shape.attributesLength > 0) {
        m_params.RemoveAll();
        m_params.parse(shape.attributes, shape.attributesLength);
    }
}

CXMLNode::CXMLNode(const char* token, int length, CXMLNode* parent, dm::xml::Arena& arena, bool mayHoldNul)
    : CXMLNode(shapeOf(token, length), parent, arena, mayHoldNul) {}

CXMLNode::CXMLNode(const TokenShape& shape, CXMLNode* parent, dm::xml::Arena& arena, bool mayHoldNul)
    : m_parent(parent),
      // A NUL ends the name, as SetString would end it.
      m_name(arena, shape.name, mayHoldNul ? int(strnlen(shape.name, size_t(shape.nameLength))) : shape.nameLength),
      m_type(shape.type), m_hasChild(shape.hasChild) {
    if (shape.attributesLength > 0) m_params.parse(shape.attributes, shape.attributesLength, &arena);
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
