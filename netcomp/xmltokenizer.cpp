// SPDX-License-Identifier: MIT
#include "netcomp/xmltokenizer.h"

#include "platform/asciicase.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using dm::isAsciiLetter;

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

CTokenList::~CTokenList() { RemoveAll(); }

void CTokenList::Push(TokenState state) { m_stack.push_back(state); }
CTokenList::TokenState CTokenList::GetState() const { return m_state; }
void CTokenList::SetState(TokenState state) { m_state = state; }

CTokenList::TokenState CTokenList::Pop() {
    if (m_stack.empty()) return Text;
    const TokenState state = m_stack.back();
    m_stack.pop_back();
    return state;
}

void CTokenList::RemoveAll() {
    dropPending();
    OwningList::RemoveAll();
}

void CTokenList::dropPending() {
    m_firstChunk = m_lastChunk = nullptr;
    m_pendingCount = 0;
    m_arena.release();
}

void CTokenList::materializePending() {
    for (const dm::xml::TokenViewChunk* chunk = m_firstChunk; chunk; chunk = chunk->next) {
        for (int i = 0; i < chunk->count; ++i) {
            const dm::xml::TokenView& view = chunk->views[i];
            if (view.length < 0) continue;
            auto* token = new CToken;
            token->SetString(view.bytes, view.length);
            append(token, nullptr);
        }
    }
    dropPending();
}

// Both are rare next to the tokens themselves; kept out of the tokenizer's loop.
[[gnu::noinline]] void CTokenList::copyRegion(const char* begin, const char* end, CopiedRegion& region) {
    // The input is copied into the arena a region at a time rather than token by token.
    constexpr size_t kRegion = 64 * 1024;
    const size_t size = std::max(size_t(end - begin), std::min(kRegion, size_t(region.textEnd - begin)));
    region.copy = m_arena.allocateBytes(size);
    std::memcpy(region.copy, begin, size);
    region.inputBegin = begin;
    region.inputEnd = begin + size;
}

[[gnu::noinline]] void CTokenList::startChunk() {
    auto* fresh = new (m_arena.allocate(sizeof(dm::xml::TokenViewChunk))) dm::xml::TokenViewChunk;
    (m_lastChunk ? m_lastChunk->next : m_firstChunk) = fresh;
    m_lastChunk = fresh;
}

void CTokenList::Tokenizer(const char* text) {
    if (text) tokenize(text, int(strnlen(text, size_t(__INT_MAX__))), false);
}

void CTokenList::Tokenizer(const char* text, int length) {
    if (text && length > 0) tokenize(text, length, std::memchr(text, '\0', size_t(length)) != nullptr);
}

namespace {

// The bytes that mean something inside a tag: quotes and its end.
constexpr auto kEndsTagRun = [] {
    std::array<bool, 256> table{};
    table['"'] = table['\''] = table['>'] = true;
    return table;
}();

// The first quote or '>' at or after p, or end.
const char* skipTagRun(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i doubleQuote = _mm_set1_epi8('"');
    const __m128i singleQuote = _mm_set1_epi8('\'');
    const __m128i greater = _mm_set1_epi8('>');
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, doubleQuote), _mm_cmpeq_epi8(bytes, singleQuote)),
                                          _mm_cmpeq_epi8(bytes, greater));
        if (const int mask = _mm_movemask_epi8(hits)) return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    while (p < end && !kEndsTagRun[(unsigned char)*p]) ++p;
    return p;
}

// The first '<' at or after p, or end. Runs of text between tags are short: looking at 16
// bytes at a time here beats a call.
const char* findLessThan(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i less = _mm_set1_epi8('<');
    for (int blocks = 0; end - p >= 16 && blocks < 4; ++blocks, p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, less))) return p + __builtin_ctz(unsigned(mask));
    }
#endif
    const void* found = std::memchr(p, '<', size_t(end - p));
    return found ? static_cast<const char*>(found) : end;
}

const char* find(const char* p, const char* end, char c) {
    const void* found = std::memchr(p, c, size_t(end - p));
    return found ? static_cast<const char*>(found) : end;
}

} // namespace

void CTokenList::tokenize(const char* text, int length, bool mayHoldNul) {
    if (!text || length <= 0) return;
    const char* const end = text + length;
    CopiedRegion region{end};
    // The state and the count of new tokens live in locals while the loop runs (stores into the
    // token views could otherwise alias them); they go back to the list at the end.
    TokenState state = m_state;
    int emitted = 0;
    auto push = [this](TokenState pushed) { m_stack.push_back(pushed); };
    auto pop = [this] {
        if (m_stack.empty()) return Text;
        const TokenState popped = m_stack.back();
        m_stack.pop_back();
        return popped;
    };
    auto emit = [&](const char* begin, const char* stop) __attribute__((always_inline)) {
        if (begin == stop) return;
        // A NUL byte ends the token it falls in.
        const size_t bytes = mayHoldNul ? strnlen(begin, size_t(stop - begin)) : size_t(stop - begin);
        if (stop > region.inputEnd) copyRegion(begin, stop, region);
        if (!m_lastChunk || m_lastChunk->count == dm::xml::TokenViewChunk::kCapacity) startChunk();
        m_lastChunk->views[m_lastChunk->count++] = {region.copy + (begin - region.inputBegin), int(bytes)};
        ++emitted;
    };
    const char* current = text; // every byte is collected: the work text is [current, p)
    const char* p = text;
    try {
        while (p < end) {
            // Bytes that mean nothing in the present state are only collected; skip them in bulk.
            switch (state) {
            case Text:
            case Script:
                p = findLessThan(p, end);
                break;
            case Tag:
                p = skipTagRun(p, end);
                break;
            case DoubleQuoted:
                p = find(p, end, '"');
                break;
            case SingleQuoted:
                p = find(p, end, '\'');
                break;
            case Comment:
                p = find(p, end, '>');
                break;
            default:
                p = end;
                break;
            }
            if (p == end) break;
            switch (*p) {
            case '"':
                if (state == Tag) {
                    push(Tag);
                    state = DoubleQuoted;
                } else if (state == DoubleQuoted) {
                    state = pop();
                }
                ++p;
                break;
            case '\'':
                if (state == Tag) {
                    push(Tag);
                    state = SingleQuoted;
                } else if (state == SingleQuoted) {
                    state = pop();
                }
                ++p;
                break;
            case '<':
                if (state == Text) {
                    emit(current, p);
                    current = p;
                    push(Text);
                    state = Tag;
                    if (end - p > 3 && p[1] == '!' && p[2] == '-' && p[3] == '-') {
                        push(Tag);
                        state = Comment;
                    }
                } else if (state == Script && end - p > 1 && p[1] == '/') {
                    const char* word = p + 2;
                    while (word < end && isAsciiLetter(*word)) ++word;
                    if (lettersSpellScript(p + 2, word)) {
                        const TokenState outer = pop();
                        emit(current, p);
                        current = p;
                        push(outer);
                        state = Tag;
                    }
                }
                ++p;
                break;
            case '>':
                ++p;
                if (state == Tag) {
                    state = pop();
                    const char* tag = current;
                    emit(current, p);
                    current = p;
                    if (p - tag > 1 && (tag[1] | 0x20) == 's' && lettersSpellScript(tag + 1, p)) {
                        push(state);
                        state = Script;
                    }
                } else if (state == Comment) {
                    // The comment ends at "-->", but "--" must follow more than two collected bytes.
                    const long collected = long(p - 1 - current);
                    if (collected > 2 && p[-3] == '-' && p[-2] == '-') {
                        pop();
                        state = pop();
                        emit(current, p);
                        current = p;
                    }
                }
                break;
            }
        }
    } catch (...) {
        m_state = state;
        m_pendingCount += emitted;
        throw;
    }
    m_state = state;
    m_pendingCount += emitted;
    // Whatever is left in the work text is dropped.
}
