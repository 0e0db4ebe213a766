// SPDX-License-Identifier: MIT
// A node of the XML tree: element, text, comment or declaration, with its attributes and the
// children it owns. Nodes own their subtrees; deleting one frees any depth without recursion.
#pragma once

#include "netcomp/ownedlist.h"
#include "netcomp/xmlcomponent_export.h"
#include "netcomp/xmlparam.h"
#include "netcomp/xmltext.h"

#include <string>

class CXMLNode;
class CToken;

class XMLCOMPONENT_EXPORT CXMLNodeList : public dm::xml::OwningList<CXMLNode> {
public:
    CXMLNodeList();
    CXMLNodeList(const CXMLNodeList&) = delete;
    CXMLNodeList& operator=(const CXMLNodeList&) = delete;
    ~CXMLNodeList();
    // Deletes every node and its whole subtree, iteratively (a tree may be nested very deeply).
    void RemoveAll();

private:
    friend class CXMLNode;
    friend class CXMLParser;
    // Ends the life of a node whose children are gone.
    static void release(CXMLNode* node);
};

class XMLCOMPONENT_EXPORT CXMLNode {
public:
    enum NodeType {
        Element = 0,     // name holds the tag name
        Text = 1,        // name holds the whole (trimmed) text
        Comment = 2,     // name holds the inner text, "!--" and "--" included
        Declaration = 3, // <?name ...?>; name holds the first word after "<?"
    };

    CXMLNode();
    CXMLNode(const char* name, CXMLNode* parent);
    // Builds the node a token stands for: text, comment, declaration or element with attributes.
    CXMLNode(CToken* token, CXMLNode* parent);
    CXMLNode(const CXMLNode&) = delete;
    CXMLNode& operator=(const CXMLNode&) = delete;
    ~CXMLNode();

    // The name's bytes, never null.
    const char* GetName() const;
    void SetName(const char* name);
    NodeType GetNodeType() const;
    void SetNodeType(NodeType type);
    // True for an open element whose content follows in later tokens, and after AddChild.
    int HasChild() const;
    CXMLNode* GetParent() const;
    void SetParent(CXMLNode* parent);

    int GetChildCount() const;
    // The i-th child, or null when i is out of range.
    CXMLNode* GetChild(int i) const;
    // Appends the child, takes ownership and sets the has-child flag. A null child is ignored.
    void AddChild(CXMLNode* child);

    int GetParamCount() const;
    // The i-th parameter, or null when i is out of range.
    CParam* GetParam(int i) const;
    // Replaces the value of the first parameter named exactly `name`, or appends a new
    // double-quoted parameter. Numbers are formatted "%d" and "%f".
    void SetParam(const char* name, const char* value);
    void SetParam(const char* name, int value);
    void SetParam(const char* name, long value);
    void SetParam(const char* name, float value);
    void SetParam(const char* name, double value);

    // Parent null, name "", type Element, no flag, children and parameters deleted.
    void Empty();

    // Appends the text form of this node and its subtree, as CXMLParser::Write writes a
    // top-level node (indent 4 per level).
    void Write(std::string& out) const;

private:
    friend class CXMLNodeList;
    friend class CXMLParser;
    friend struct dm::xml::ArenaPlacement;

    struct TokenShape;
    static TokenShape shapeOf(const char* token, int length);
    // The node of a token's `length` bytes (not NUL-terminated; a NUL among them ends a name
    // when mayHoldNul), with its name, attributes and child list placed in `arena` (the parser's).
    CXMLNode(const char* token, int length, CXMLNode* parent, dm::xml::Arena& arena, bool mayHoldNul);
    CXMLNode(const TokenShape& shape, CXMLNode* parent, dm::xml::Arena& arena, bool mayHoldNul);

    CParam* paramNamed(const char* name);

    CXMLNode* m_parent = nullptr;
    CText m_name;
    CXMLNodeList m_children;
    CParamList m_params;
    NodeType m_type = Element;
    bool m_hasChild = false;
    dm::xml::ArenaMark m_arenaMark;
};
