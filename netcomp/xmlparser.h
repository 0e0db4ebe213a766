// SPDX-License-Identifier: MIT
// The second pass of the XML reader and the writer: builds a tree of nodes from a token list,
// matching closing tags by name (ignoring case), and writes a tree back as indented text.
// Lenient on purpose: malformed input is never rejected; whatever the rules build is the tree.
#pragma once

#include "netcomp/xmlcomponent_export.h"
#include "netcomp/xmlnode.h"
#include "netcomp/xmltokenizer.h"

#include <string>
#include <vector>

class XMLCOMPONENT_EXPORT CXMLParser {
public:
    CXMLParser();
    ~CXMLParser();
    CXMLParser(const CXMLParser&) = delete;
    CXMLParser& operator=(const CXMLParser&) = delete;

    // Trims the tokens of `list`, deletes those left empty and appends the nodes they build to
    // the tree (a second call appends). Returns 1, or 0 when a top-level token is not markup:
    // the nodes built before it stay. The tree copies what it needs; the list may go right after.
    int Parse(CTokenList* list);

    // Reads a whole file (up to its first NUL byte), empties the tree and parses. Returns 1 when
    // the file could be read, also when Parse returned 0; 0 otherwise. An empty file leaves the
    // tree unchanged.
    int Read(const char* path);
    // Replaces the file with the tree's text form. 0 when the tree is empty or the file cannot
    // be written (nothing changes then), else 1.
    int Write(const char* path) const;
    // The same text on standard output; 0 when the tree is empty.
    int WriteConsoleA() const;
    // The text form of the tree: each node indented by depth x tab size.
    std::string toText() const;

    int GetNodeCount() const;
    // The i-th top-level node, or null when i is out of range.
    CXMLNode* GetNode(int i) const;
    // Appends a top-level node and takes ownership.
    void AddNode(CXMLNode* node);
    void Empty();
    // Indent width of the writer (default 4; negative counts as 0).
    void SetTabSize(int size);
    // Nodes nested deeper than `depth` levels are indented as that level is, so that the text of
    // a deep tree grows with its size rather than its size times its depth. Negative (the
    // default): every level is indented.
    void SetIndentDepthLimit(int depth) { m_indentDepthLimit = depth; }
    // The deepest nesting in the tree: 1 for top-level nodes only, 0 for an empty tree.
    int GetDepth() const;

private:
    // Adds the node of a token's `length` bytes (trimmed, at least one) to the tree, or closes
    // the innermost open element; false when a top-level token is not markup. A NUL among the
    // bytes ends a name when mayHoldNul.
    bool addToken(const char* bytes, int length, bool mayHoldNul, std::vector<CXMLNode*>& open);

    // Holds the nodes Parse builds, with their names and attributes; declared before the tree
    // so that it goes after it.
    dm::xml::Arena m_arena;
    CXMLNodeList m_nodes;
    int m_tabSize = 4;
    int m_indentDepthLimit = -1;
};

namespace dm::xml {

enum class ReadResult {
    CannotRead, // the file could not be opened or read
    Parsed,     // Parse returned 1 (or the file was empty)
    NotMarkup,  // Parse returned 0: a top-level token was text
};

// Read() with Parse's outcome, for callers that want to tell the two apart.
ReadResult readFile(CXMLParser& parser, const char* path);

} // namespace dm::xml
