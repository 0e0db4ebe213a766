// SPDX-License-Identifier: MIT
// The first pass of the XML reader: cuts bytes into tags, comments, script bodies and runs of
// text. Never rejects anything; bytes after the last complete token are dropped.
#pragma once

#include "netcomp/ownedlist.h"
#include "netcomp/xmlcomponent_export.h"
#include "netcomp/xmltext.h"

#include <vector>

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

    // Removes and deletes the tokens for which pred is true, keeping the order of the others;
    // the parser drops the tokens that trimming left empty with it.
    template <typename Pred>
    void RemoveIf(Pred pred) {
        std::size_t kept = 0;
        for (CToken* token : m_items) {
            if (pred(*token))
                delete token;
            else
                m_items[kept++] = token;
        }
        m_items.resize(kept);
    }

private:
    void Push(TokenState state);
    TokenState Pop();
    TokenState GetState() const;
    void SetState(TokenState state);
    void emitToken(const char* begin, const char* end);

    std::vector<TokenState> m_stack;
    TokenState m_state = Text;
};
