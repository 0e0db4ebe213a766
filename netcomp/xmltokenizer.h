// SPDX-License-Identifier: MIT
// The first pass of the XML reader: cuts bytes into tags, comments, script bodies and runs of
// text. Never rejects anything; bytes after the last complete token are dropped.
#pragma once

#include "netcomp/ownedlist.h"
#include "netcomp/xmlcomponent_export.h"
#include "netcomp/xmltext.h"

#include <vector>

class CXMLParser;

namespace dm::xml {

// A token the tokenizer cut, as bytes kept in its list's arena (not NUL-terminated). The parser
// trims these in place and drops the empty ones (length -1).
struct TokenView {
    const char* bytes;
    int length;
};

struct TokenViewChunk {
    static constexpr int kCapacity = 1023;
    TokenViewChunk* next = nullptr;
    int count = 0;
    TokenView views[kCapacity];
};

} // namespace dm::xml

// Tokens cut by the tokenizer are kept as bytes in the list's arena and become CToken objects
// when first reached through the list (GetAt, begin/end, AddTail, RemoveIf); the parser reads
// them where they are.
class XMLCOMPONENT_EXPORT CTokenList : public dm::xml::OwningList<CToken> {
public:
    enum TokenState {
        Text = 0,         // outside markup
        Tag = 1,          // inside a tag
        SingleQuoted = 2, // inside a '...' string inside a tag
        DoubleQuoted = 3, // inside a "..." string inside a tag
        Comment = 6,      // inside <!-- ... -->
        Script = 7,       // inside the body of a script element
    };

    CTokenList();
    CTokenList(const CTokenList&) = delete;
    CTokenList& operator=(const CTokenList&) = delete;
    ~CTokenList();

    // Appends the tokens of `length` bytes of text (a NUL byte ends the token it falls in). The
    // tokenizer state carries over from the previous call; neither the list nor the state is reset.
    void Tokenizer(const char* text, int length);
    // The same for a whole NUL-terminated text.
    void Tokenizer(const char* text);

    int GetCount() const { return m_count + m_pendingCount; }
    int IsEmpty() const { return GetCount() == 0; }
    // The i-th token, or null when i is out of range.
    CToken* GetAt(int i) const {
        materialize();
        return OwningList::GetAt(i);
    }
    // Appends and takes ownership; a null token is ignored.
    void AddTail(CToken* token) {
        materialize();
        OwningList::AddTail(token);
    }
    // Deletes every token.
    void RemoveAll();
    CToken* const* begin() const {
        materialize();
        return OwningList::begin();
    }
    CToken* const* end() const {
        materialize();
        return OwningList::end();
    }

    // Removes and deletes the tokens for which pred is true, keeping the order of the others.
    template <typename Pred>
    void RemoveIf(Pred pred) {
        materialize();
        int kept = 0;
        for (int i = 0; i < m_count; ++i) {
            CToken* token = m_items[i];
            if (pred(*token))
                dm::xml::ArenaPlacement::dispose(token);
            else
                m_items[kept++] = token;
        }
        m_count = kept;
    }

private:
    friend class CXMLParser;

    void Push(TokenState state);
    TokenState Pop();
    TokenState GetState() const;
    void SetState(TokenState state);
    // The part of the input of one Tokenizer call that has been copied into the arena.
    struct CopiedRegion {
        const char* textEnd;
        const char* inputBegin = nullptr;
        const char* inputEnd = nullptr;
        char* copy = nullptr;
    };
    void tokenize(const char* text, int length, bool mayHoldNul);
    void copyRegion(const char* begin, const char* end, CopiedRegion& region);
    void startChunk();
    // Turns the tokens still kept as bytes into CToken objects at the end of the list.
    void materialize() const {
        if (m_pendingCount > 0 || m_firstChunk) const_cast<CTokenList*>(this)->materializePending();
    }
    void materializePending();
    // Forgets the tokens kept as bytes and gives their memory back.
    void dropPending();

    std::vector<TokenState> m_stack;
    TokenState m_state = Text;
    // Tokens cut but not yet turned into objects, in order, after those in the list's array.
    dm::xml::Arena m_arena;
    dm::xml::TokenViewChunk* m_firstChunk = nullptr;
    dm::xml::TokenViewChunk* m_lastChunk = nullptr;
    int m_pendingCount = 0; // views not dropped
};
