// SPDX-License-Identifier: MIT
// Finding memos by their text as one types, without opening them: an index of the memo files of
// every folder (the body's text and the names of sender and recipients) and Korean-aware
// matching. Every syllable of the query but the last must match whole; the last may still be in
// the making, so "그" finds "글" and "그림", "글" finds "그림" ("그" + "ㄹ..."), and a lone "ㄱ"
// finds any syllable beginning with ㄱ. Letters are compared ignoring ASCII case, white space of
// any kind and length as one space. Memos in secure state give only their names, never their text.
#pragma once

#include "memo/memostore.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace dm::memo {

// Text as the search compares it: ASCII letters in lower case, every run of white space (line
// ends, tabs, U+2028, U+3000) as one space, other control characters dropped.
std::u16string foldForSearch(std::u16string_view text);

// Appends the letters (jamo) of a Hangul syllable or a lone jamo to `out`, compound vowels and
// final consonant clusters split into their parts, every jamo as its compatibility letter
// (U+3131..U+3163). False, with nothing appended, for any other character.
bool appendJamo(char16_t ch, std::u16string& out);

class SearchQuery {
public:
    SearchQuery() = default;
    explicit SearchQuery(std::string_view utf8);

    bool empty() const { return m_all.empty(); }
    // Whether `folded` (a foldForSearch() text) holds the query.
    bool matches(std::u16string_view folded) const;
    // True when every text this query matches is also matched by `wider`: the query grew from
    // it by typing on, so only wider's hits need looking at.
    bool narrows(const SearchQuery& wider) const;

private:
    bool tailMatchesAt(std::u16string_view text, size_t pos) const;

    std::u16string m_all;  // the folded query
    std::u16string m_head; // all of it but a last Hangul character, matched exactly
    std::u16string m_tail; // the jamo of that last character, a prefix of what follows m_head
};

class SearchIndex {
public:
    struct Entry {
        std::filesystem::path file;
        std::string folder; // "" for the data root
        std::u16string text; // folded
        std::filesystem::file_time_type time{};
        uintmax_t size = 0;
    };

    explicit SearchIndex(const MemoStore& store) : m_store(store) {}

    // Brings the index in step with the memo files of the data root, the user folders and the
    // recycle bin: new and changed files (time or size) are read, gone ones dropped. Files that
    // do not read as memos are left out. Returns how many files were read.
    size_t refresh();

    // The memos holding `utf8Query`, in folder order (data root first), then by file name. An
    // empty query finds nothing. A query that grew from the previous one looks only at the
    // previous hits.
    std::vector<const Entry*> find(std::string_view utf8Query);

    size_t size() const { return m_entries.size(); }

    // The searchable text of one memo, folded (what refresh() indexes for each file).
    static std::u16string searchText(const Memo& memo);

private:
    const MemoStore& m_store;
    std::vector<Entry> m_entries;
    SearchQuery m_lastQuery;
    std::vector<size_t> m_lastHits;
    bool m_lastValid = false;
};

} // namespace dm::memo
