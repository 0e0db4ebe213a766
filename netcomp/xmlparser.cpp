// SPDX-License-Identifier: MIT
#include "netcomp/xmlparser.h"

#include "platform/asciicase.h"
#include "platform/atomicfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// True when the token's bytes are "</" + name + ">", ignoring ASCII case.
bool closesElement(const char* s, int length, std::string_view name) {
    // The length test comes first, so the indexes below stay in range. For the name "item" only a
    // 7-byte token can match.
    if (size_t(length) != name.size() + 3) return false;
    if (s[0] != '<' || s[1] != '/' || s[length - 1] != '>') return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char a = s[i + 2], b = name[i];
        if (a != b && dm::asciiLower(a) != dm::asciiLower(b)) return false;
    }
    return true;
}

// Collects the writer's output in pieces of about 4096 bytes and hands each to `flush`.
template <typename Flush>
class ChunkedOutput {
public:
    explicit ChunkedOutput(Flush flush) : m_flush(flush) {}
    std::string& buffer() { return m_buffer; }
    // A flush happens only when the buffer is non-empty and either final is set or it holds at
    // least 4096 bytes. A failed flush is remembered, so every later call returns false.
    bool spill(bool final) {
        if ((final || m_buffer.size() >= 4096) && !m_buffer.empty()) {
            if (!m_flush(std::string_view(m_buffer))) m_ok = false;
            m_buffer.clear();
        }
        return m_ok;
    }

private:
    Flush m_flush;
    std::string m_buffer;
    bool m_ok = true;
};

void writeParams(std::string& out, const CXMLNode& node) {
    for (int i = 0; i < node.GetParamCount(); ++i) {
        // Each attribute is preceded by one space.
        out += ' ';
        node.GetParam(i)->Write(out);
    }
}

void writeOpening(std::string& out, const CXMLNode& node, size_t indent) {
    out.append(indent, ' ');
    switch (node.GetNodeType()) {
    case CXMLNode::Text:
        out += node.GetName();
        break;
    case CXMLNode::Declaration:
        out += "<?";
        out += node.GetName();
        writeParams(out, node);
        out += "?>";
        break;
    case CXMLNode::Comment:
        out += '<';
        // A comment's name already holds "!--" and "--", so only the angle brackets are added.
        out += node.GetName();
        out += '>';
        break;
    default:
        out += '<';
        out += node.GetName();
        writeParams(out, node);
        // An element with attributes gets a space before its closing bracket. An element without
        // children is written self-closing, e.g. `<a x="1" />`; one with children is closed later
        // by writeClosing.
        if (node.GetParamCount() > 0) out += ' ';
        if (node.GetChildCount() == 0) out += '/';
        out += '>';
        break;
    }
    out += '\n';
}

void writeClosing(std::string& out, const CXMLNode& node, size_t indent) {
    out.append(indent, ' ');
    out += "</";
    out += node.GetName();
    out += ">\n";
}

// Writes each node of `nodes` at depth 0 with its subtree, without recursion.
// Levels below `indentDepthLimit` (when not negative) are indented as that level is.
template <typename Nodes, typename Sink>
bool writeTree(const Nodes& nodes, int tabSize, int indentDepthLimit, Sink& sink) {
    struct Frame {
        const CXMLNode* node;
        size_t indent;
        int nextChild;
    };
    std::vector<Frame> stack;
    std::string& out = sink.buffer();
    for (const CXMLNode* top : nodes) {
        writeOpening(out, *top, 0);
        stack.push_back({top, 0, 0});
        while (!stack.empty()) {
            // The buffer is spilled before every step, so it stays near 4096 bytes plus one node's
            // text, and a failed write stops the walk early.
            if (!sink.spill(false)) return false;
            Frame& frame = stack.back();
            if (frame.nextChild < frame.node->GetChildCount()) {
                const CXMLNode* child = frame.node->GetChild(frame.nextChild++);
                // stack.size() is the depth of the child being written. With tab 4 and limit 2,
                // depths 1 and 2 are indented 4 and 8, and depth 3 and deeper stay at 8. A
                // negative limit indents every level.
                const bool indented = indentDepthLimit < 0 || stack.size() <= size_t(indentDepthLimit);
                const size_t indent = frame.indent + (indented ? size_t(tabSize) : 0);
                writeOpening(out, *child, indent);
                stack.push_back({child, indent, 0});
                continue;
            }
            // A closing tag is written only when the opening was not self-closing, at the node's
            // own indent.
            if (frame.node->GetChildCount() > 0) writeClosing(out, *frame.node, frame.indent);
            stack.pop_back();
        }
    }
    // The final spill flushes the remainder. The result is false if any flush failed.
    return sink.spill(true);
}

auto appendTo(std::string& text) {
    return [&text](std::string_view piece) {
        text += piece;
        // Appending to a string never fails.
        return true;
    };
}

} // namespace

CXMLParser::CXMLParser() = default;
CXMLParser::~CXMLParser() = default;

int CXMLParser::GetNodeCount() const { return m_nodes.GetCount(); }
CXMLNode* CXMLParser::GetNode(int i) const { return m_nodes.GetAt(i); }
void CXMLParser::AddNode(CXMLNode* node) { m_nodes.AddTail(node); }
void CXMLParser::Empty() {
    // The nodes are let go before the arena that holds them is released.
    m_nodes.RemoveAll();
    m_arena.release();
}
// A negative tab size is clamped to 0.
void CXMLParser::SetTabSize(int size) { m_tabSize = size < 0 ? 0 : size; }

void CXMLNode::Write(std::string& out) const {
    // A one-node array makes this node the only top-level node, written with tab 4 and no depth
    // limit. The result is ignored because the string sink cannot fail.
    const CXMLNode* self[] = {this};
    ChunkedOutput output(appendTo(out));
    writeTree(self, 4, -1, output);
}

bool CXMLParser::addToken(const char* bytes, int length, bool mayHoldNul, std::vector<CXMLNode*>& open) {
    if (open.empty()) {
        // A top-level token that is not a tag means the input is not markup. bytes[0] exists
        // because empty tokens are dropped before this call.
        if (bytes[0] != '<') return false;
        auto* node = dm::xml::ArenaPlacement::make<CXMLNode>(m_arena, bytes, length, nullptr, m_arena, mayHoldNul);
        m_nodes.append(node, nullptr);
        if (node->m_hasChild) open.push_back(node);
        return true;
    }
    CXMLNode* parent = open.back();
    // Only a token closing the innermost open element pops it; any other token becomes a child of
    // that element.
    if (closesElement(bytes, length, std::string_view(parent->m_name.m_buffer, size_t(parent->m_name.m_length)))) {
        open.pop_back();
        return true;
    }
    auto* child = dm::xml::ArenaPlacement::make<CXMLNode>(m_arena, bytes, length, parent, m_arena, mayHoldNul);
    parent->m_children.append(child, &m_arena);
    parent->m_hasChild = true;
    if (child->m_hasChild) open.push_back(child);
    return true;
}

int CXMLParser::Parse(CTokenList* list) {
    // A null list counts as success.
    if (!list) return 1;
    // The elements whose child pass is running, innermost last; an explicit stack, so nesting
    // of any depth is fine.
    std::vector<CXMLNode*> open;
    if (list->m_count == 0) {
        // The tokens are still bytes in the list's arena: trim them there, drop the empty ones
        // and build from the rest, all in one walk.
        bool building = true;
        int dropped = 0;
        try {
        for (dm::xml::TokenViewChunk* chunk = list->m_firstChunk; chunk; chunk = chunk->next) {
            for (int i = 0; i < chunk->count; ++i) {
                dm::xml::TokenView& view = chunk->views[i];
                // A negative length marks a view that was already dropped.
                if (view.length < 0) continue;
                const char* first = view.bytes;
                const char* last = first + view.length;
                // For example, "  hi \n" is trimmed to "hi", and an all-whitespace token becomes
                // empty and is dropped.
                if (*first != '<' || last[-1] != '>') { // a tag has nothing to trim
                    while (first < last && dm::xml::isWhite((unsigned char)*first)) ++first;
                    while (last > first && dm::xml::isWhite((unsigned char)last[-1])) --last;
                }
                if (first == last) {
                    view.length = -1;
                    ++dropped;
                    continue;
                }
                view = {first, int(last - first)};
                // After a failure the walk still trims and drops the remaining views but builds no
                // more nodes.
                if (building) building = addToken(view.bytes, view.length, false, open); // views hold no NUL
            }
        }
        } catch (...) {
            // The pending count is adjusted before rethrowing, so it still matches the views
            // marked -1.
            list->m_pendingCount -= dropped;
            throw;
        }
        list->m_pendingCount -= dropped;
        return building ? 1 : 0;
    }
    // The token objects are trimmed in place, the empty ones removed, and then the rest built.
    // Building stops at the first top-level token that is not a tag.
    for (CToken* token : *list) {
        token->TrimLeft();
        token->TrimRight();
    }
    list->RemoveIf([](const CToken& token) { return token.IsEmpty() != 0; });
    for (CToken* token : *list)
        if (!addToken(token->GetString(), token->GetLength(), true, open)) return 0;
    return 1;
}

int CXMLParser::GetDepth() const {
    int deepest = 0;
    // Top-level nodes are at level 1. A root with one child and one grandchild gives 3, and a
    // parser without nodes gives 0.
    std::vector<std::pair<const CXMLNode*, int>> pending; // node and its level; no recursion
    for (const CXMLNode* top : m_nodes) pending.emplace_back(top, 1);
    while (!pending.empty()) {
        auto [node, level] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, level);
        for (int i = 0; i < node->GetChildCount(); ++i) pending.emplace_back(node->GetChild(i), level + 1);
    }
    return deepest;
}

std::string CXMLParser::toText() const {
    std::string text;
    ChunkedOutput output(appendTo(text));
    writeTree(m_nodes, m_tabSize, m_indentDepthLimit, output);
    return text;
}

int CXMLParser::Write(const char* path) const {
    // A parser without nodes or a null path writes nothing and returns 0.
    if (GetNodeCount() == 0 || !path) return 0;
    dm::AtomicFile file(path, dm::FilePermissions::LikeTarget); // a file the caller names
    if (!file.open()) return 0;
    ChunkedOutput output([&file](std::string_view piece) { return file.write(piece); });
    // The && keeps commit from running when any piece failed to write.
    return writeTree(m_nodes, m_tabSize, m_indentDepthLimit, output) && file.commit() ? 1 : 0;
}

int CXMLParser::WriteConsoleA() const {
    if (GetNodeCount() == 0) return 0;
    ChunkedOutput output(
        [](std::string_view piece) { return std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size(); });
    writeTree(m_nodes, m_tabSize, m_indentDepthLimit, output);
    std::fflush(stdout);
    // This returns 1 even when a write to stdout failed.
    return 1;
}

// Both Parsed and NotMarkup give 1; only an unreadable file gives 0.
int CXMLParser::Read(const char* path) { return dm::xml::readFile(*this, path) == dm::xml::ReadResult::CannotRead ? 0 : 1; }

namespace dm::xml {

ReadResult readFile(CXMLParser& parser, const char* path) {
    std::string bytes;
    if (!path || !dm::readWholeFile(path, bytes)) return ReadResult::CannotRead;
    // An empty file, like an unreadable one, leaves the parser's current nodes in place, since
    // Empty is called only after tokenizing.
    if (bytes.empty()) return ReadResult::Parsed;
    CTokenList tokens;
    tokens.Tokenizer(bytes.c_str()); // a NUL byte ends the document
    parser.Empty();
    return parser.Parse(&tokens) ? ReadResult::Parsed : ReadResult::NotMarkup;
}

} // namespace dm::xml
