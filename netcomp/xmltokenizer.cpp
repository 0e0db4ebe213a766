// SPDX-License-Identifier: MIT
#include "netcomp/xmltokenizer.h"

#include <cstring>

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// True when the ASCII letters starting at p (up to end) spell "SCRIPT", ignoring case.
bool lettersSpellScript(const char* p, const char* end) {
    static constexpr char kWord[] = "script";
    int n = 0;
    for (; p < end && isAsciiLetter(*p); ++p, ++n)
        if (n >= 6 || (*p | 0x20) != kWord[n]) return false;
    return n == 6;
}

} // namespace

CTokenList::CTokenList() = default;
CTokenList::~CTokenList() = default;

void CTokenList::Push(TokenState state) { m_stack.push_back(state); }
CTokenList::TokenState CTokenList::GetState() const { return m_state; }
void CTokenList::SetState(TokenState state) { m_state = state; }

CTokenList::TokenState CTokenList::Pop() {
    if (m_stack.empty()) return Text;
    const TokenState state = m_stack.back();
    m_stack.pop_back();
    return state;
}

void CTokenList::emitToken(const char* begin, const char* end) {
    if (begin == end) return;
    auto* token = new CToken;
    token->SetString(begin, int(end - begin));
    AddTail(token);
}

void CTokenList::Tokenizer(const char* text) {
    if (text) Tokenizer(text, int(strnlen(text, size_t(__INT_MAX__))));
}

void CTokenList::Tokenizer(const char* text, int length) {
    if (!text || length <= 0) return;
    const char* const end = text + length;
    const char* current = text; // every byte is collected: the work text is [current, p)
    const char* p = text;
    while (p < end) {
        // Bytes other than quotes and angle brackets are only collected; skip them in bulk.
        const char c = *p;
        if (c != '"' && c != '\'' && c != '<' && c != '>') {
            if (m_state == Text) {
                const void* next = std::memchr(p, '<', size_t(end - p));
                p = next ? static_cast<const char*>(next) : end;
            } else {
                ++p;
            }
            continue;
        }
        switch (c) {
        case '"':
            if (m_state == Tag) {
                Push(Tag);
                SetState(DoubleQuoted);
            } else if (m_state == DoubleQuoted) {
                SetState(Pop());
            }
            ++p;
            break;
        case '\'':
            if (m_state == Tag) {
                Push(Tag);
                SetState(SingleQuoted);
            } else if (m_state == SingleQuoted) {
                SetState(Pop());
            }
            ++p;
            break;
        case '<':
            if (m_state == Text) {
                emitToken(current, p);
                current = p;
                Push(Text);
                SetState(Tag);
                if (end - p > 3 && p[1] == '!' && p[2] == '-' && p[3] == '-') {
                    Push(Tag);
                    SetState(Comment);
                }
            } else if (m_state == Script && end - p > 1 && p[1] == '/') {
                const char* word = p + 2;
                while (word < end && isAsciiLetter(*word)) ++word;
                if (lettersSpellScript(p + 2, word)) {
                    const TokenState outer = Pop();
                    emitToken(current, p);
                    current = p;
                    Push(outer);
                    SetState(Tag);
                }
            }
            ++p;
            break;
        case '>':
            ++p;
            if (m_state == Tag) {
                SetState(Pop());
                const char* tag = current;
                emitToken(current, p);
                current = p;
                if (p - tag > 1 && lettersSpellScript(tag + 1, p)) {
                    Push(GetState());
                    SetState(Script);
                }
            } else if (m_state == Comment) {
                // The comment ends at "-->", but "--" must follow more than two collected bytes.
                const long collected = long(p - 1 - current);
                if (collected > 2 && p[-3] == '-' && p[-2] == '-') {
                    Pop();
                    SetState(Pop());
                    emitToken(current, p);
                    current = p;
                }
            }
            break;
        }
    }
    // Whatever is left in the work text is dropped.
}
