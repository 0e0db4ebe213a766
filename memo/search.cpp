// SPDX-License-Identifier: MIT
#include "memo/search.h"

#include "platform/cp949.h"
#include "platform/fileutil.h"
#include "platform/richtext/memobody.h"

#include <algorithm>
#include <functional>

namespace fs = std::filesystem;

namespace dm::memo {
namespace {

// The Hangul syllables block and the compatibility jamo block. isHangul and appendJamo accept only
// these two ranges.
constexpr char16_t kSyllableFirst = 0xAC00, kSyllableLast = 0xD7A3;
constexpr char16_t kJamoFirst = 0x3131, kJamoLast = 0x3163;
// The initials, medials and finals are in Unicode order, so an index taken from a syllable picks
// its letter directly. kFinals has no entry for "no final", hence the -1 when it is indexed below.
constexpr std::u16string_view kInitials = u"ㄱㄲㄴㄷㄸㄹㅁㅂㅃㅅㅆㅇㅈㅉㅊㅋㅌㅍㅎ";
constexpr std::u16string_view kMedials = u"ㅏㅐㅑㅒㅓㅔㅕㅖㅗㅘㅙㅚㅛㅜㅝㅞㅟㅠㅡㅢㅣ";
constexpr std::u16string_view kFinals = u"ㄱㄲㄳㄴㄵㄶㄷㄹㄺㄻㄼㄽㄾㄿㅀㅁㅂㅄㅅㅆㅇㅈㅊㅋㅌㅍㅎ";
// Compound letters and their parts, as the keyboard types them one after the other.
constexpr std::u16string_view kCompounds = u"ㄳㄵㄶㄺㄻㄼㄽㄾㄿㅀㅄㅘㅙㅚㅝㅞㅟㅢ";
// Two parts per compound, starting at twice the compound's index in kCompounds. For example, ㄳ
// (index 0) gives "ㄱㅅ" and ㅘ (index 11) gives "ㅗㅏ".
constexpr std::u16string_view kCompoundParts = u"ㄱㅅㄴㅈㄴㅎㄹㄱㄹㅁㄹㅂㄹㅅㄹㅌㄹㅍㄹㅎㅂㅅㅗㅏㅗㅐㅗㅣㅜㅓㅜㅔㅜㅣㅡㅣ";
// Field separator inside an entry's text: never in a folded query, so no match spans two fields.
constexpr char16_t kFieldSeparator = 0x0001;

// Splitting a compound into its parts lets letters typed one by one, such as ㄹ then ㄱ, match a
// finished cluster such as ㄺ.
void appendLetter(char16_t letter, std::u16string& out) {
    const size_t compound = kCompounds.find(letter);
    if (compound == std::u16string_view::npos) out += letter;
    else out += kCompoundParts.substr(compound * 2, 2);
}

// Used only to decide whether the query's last character may still be unfinished.
bool isHangul(char16_t ch) {
    return (ch >= kSyllableFirst && ch <= kSyllableLast) || (ch >= kJamoFirst && ch <= kJamoLast);
}

// Besides ASCII white space, the line and paragraph separators, the ideographic space and the
// no-break space all fold to one space.
bool isSpace(char16_t ch) {
    return ch == u' ' || ch == u'\t' || ch == u'\n' || ch == u'\r' || ch == u'\v' || ch == u'\f' || ch == 0x2028 ||
           ch == 0x2029 || ch == 0x3000 || ch == 0x00A0;
}

} // namespace

// A syllable's index is (initial × 21 + medial) × 28 + final, with 588 = 21 × 28. For example, 글
// is U+AE00, index 512: 512 / 588 = 0 gives ㄱ, 512 % 588 / 28 = 18 gives ㅡ, and 512 % 28 = 8 gives
// kFinals[7], which is ㄹ.
bool appendJamo(char16_t ch, std::u16string& out) {
    if (ch >= kJamoFirst && ch <= kJamoLast) {
        appendLetter(ch, out);
        return true;
    }
    if (ch < kSyllableFirst || ch > kSyllableLast) return false;
    const unsigned index = ch - kSyllableFirst;
    out += kInitials[index / 588];
    appendLetter(kMedials[index % 588 / 28], out);
    // A remainder of 0 means the syllable has no final consonant.
    if (index % 28) appendLetter(kFinals[index % 28 - 1], out);
    return true;
}

// A space is written only before the next kept character, so white space at either end vanishes
// and a run becomes one space. No space is put next to a field separator. Dropped control
// characters do not end a run of white space.
std::u16string foldForSearch(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    bool space = false;
    for (char16_t ch : text) {
        if (isSpace(ch)) {
            space = true;
            continue;
        }
        if (ch < 0x20 && ch != kFieldSeparator) continue;
        if (space && !out.empty() && out.back() != kFieldSeparator && ch != kFieldSeparator) out += u' ';
        space = false;
        out += asciiLower(ch);
    }
    return out;
}

// The separator is erased so that a typed U+0001 cannot match the boundary between two fields. For
// example, "그림" gives m_head "그" and m_tail "ㄹㅣㅁ".
SearchQuery::SearchQuery(std::string_view utf8) {
    std::u16string folded = foldForSearch(cp949::utf8ToUtf16(utf8));
    std::erase(folded, kFieldSeparator);
    m_all = folded;
    // Only a trailing Hangul character is taken as unfinished. A query ending in any other
    // character has an empty tail and matches exactly.
    if (!folded.empty() && isHangul(folded.back())) {
        appendJamo(folded.back(), m_tail);
        folded.pop_back();
    }
    m_head = std::move(folded);
}

// Gathers jamo from pos on, across syllables, until it has as many letters as the tail, stopping
// at the first non-Hangul character. So the tail ㄱㅡㄹ of "글" is found at "그림" as ㄱㅡ + ㄹㅣㅁ.
bool SearchQuery::tailMatchesAt(std::u16string_view text, size_t pos) const {
    std::u16string letters;
    for (size_t i = pos; i < text.size() && letters.size() < m_tail.size(); ++i)
        if (!appendJamo(text[i], letters)) break;
    return letters.size() >= m_tail.size() && std::u16string_view(letters).substr(0, m_tail.size()) == m_tail;
}

bool SearchQuery::matches(std::u16string_view text) const {
    if (m_all.empty()) return false;
    // An empty head means the query is a single Hangul character. The first-letter test skips
    // positions that cannot begin it before the fuller check runs.
    if (m_head.empty()) {
        // A single Hangul character: every syllable that can begin it.
        const char16_t first = m_tail.front();
        std::u16string letters;
        for (size_t i = 0; i < text.size(); ++i) {
            letters.clear();
            if (appendJamo(text[i], letters) && letters.front() == first && tailMatchesAt(text, i)) return true;
        }
        return false;
    }
    // The head is matched literally, and the searcher is rebuilt on each call.
    const std::boyer_moore_horspool_searcher searcher(m_head.begin(), m_head.end());
    for (auto it = text.begin();;) {
        it = std::search(it, text.end(), searcher);
        if (it == text.end()) return false;
        const size_t after = size_t(it - text.begin()) + m_head.size();
        if (m_tail.empty() || tailMatchesAt(text, after)) return true;
        // Searching on from the next position lets a later head succeed where an earlier one's
        // tail failed. For example, "그림" in "그네 그림" fails after the first 그 and matches at the
        // second.
        ++it;
    }
}

// The new query must begin with wider's head and go on with letters that start with wider's tail.
// For example, "그림" narrows "그" because ㄱㅡㄹ… starts with ㄱㅡ. "그" does not narrow "그림", since no
// letters follow, so a shortened query searches everything.
bool SearchQuery::narrows(const SearchQuery& wider) const {
    if (wider.empty() || !std::u16string_view(m_all).starts_with(wider.m_head)) return false;
    if (wider.m_tail.empty()) return true;
    std::u16string letters;
    for (size_t i = wider.m_head.size(); i < m_all.size() && letters.size() < wider.m_tail.size(); ++i)
        if (!appendJamo(m_all[i], letters)) break;
    return std::u16string_view(letters).starts_with(wider.m_tail);
}

// Each name field is followed by a separator, and folding puts no space beside one, so a query can
// never span two fields. The body comes last and has no separator after it.
std::u16string SearchIndex::searchText(const Memo& memo) {
    std::u16string text;
    auto addField = [&](std::string_view cp949) {
        if (cp949.empty()) return;
        text += cp949::toUtf16(cp949);
        text += kFieldSeparator;
    };
    if (memo.header.hasSender()) {
        addField(memo.sender.name);
        addField(memo.sender.userId);
    }
    for (const RecipientState& r : memo.recipients) addField(r.name);
    for (const MemoParty& p : memo.parties) addField(p.name);
    // The text of a memo in secure state stays behind its password.
    if (memo.bodyKind == BodyKind::Text && !(memo.header.flags & kFlagSecure) && !memo.bodyDeferred)
        text += richtext::readMemoBody(memo.body).document.plainText();
    return foldForSearch(text);
}

// Old entries are keyed by path and reused unread when both time and size are unchanged. Only
// files actually read are counted, including those that then fail to parse.
size_t SearchIndex::refresh() {
    std::map<fs::path, Entry> old;
    for (Entry& e : m_entries) old.emplace(e.file, std::move(e));
    m_entries.clear();
    m_lastValid = false;
    size_t read = 0;
    // "" comes first so that entries of the data root come first in find()'s results.
    std::vector<std::string> folders{""};
    for (std::string& name : m_store.memoFolders()) folders.push_back(std::move(name));
    for (const std::string& folder : folders) {
        const fs::path dir = m_store.folderPath(folder);
        for (const std::string& name : listMatchingFiles(dir, "DR*.DRD")) {
            Entry entry;
            entry.file = dir / name;
            entry.folder = folder;
            std::error_code ec;
            entry.time = fs::last_write_time(entry.file, ec);
            entry.size = fs::file_size(entry.file, ec);
            // Both calls share ec, so a failure of either one skips the file, and any old entry
            // for it is dropped.
            if (ec) continue;
            auto known = old.find(entry.file);
            if (known != old.end() && known->second.time == entry.time && known->second.size == entry.size) {
                m_entries.push_back(std::move(known->second));
                continue;
            }
            std::string bytes;
            Memo memo;
            ++read;
            if (!readMemoFileBytes(entry.file, bytes).ok() || !parseMemo(bytes, {}, memo).ok()) continue;
            entry.text = searchText(memo);
            m_entries.push_back(std::move(entry));
        }
    }
    return read;
}

// m_lastHits are indices into m_entries. refresh() clears m_lastValid because it rebuilds that
// vector.
std::vector<const SearchIndex::Entry*> SearchIndex::find(std::string_view utf8Query) {
    SearchQuery query(utf8Query);
    std::vector<size_t> hits;
    if (!query.empty()) {
        // Re-testing only the previous hits, in their order, keeps the folder and file order of
        // the result.
        if (m_lastValid && query.narrows(m_lastQuery)) {
            for (size_t i : m_lastHits)
                if (query.matches(m_entries[i].text)) hits.push_back(i);
        } else {
            for (size_t i = 0; i < m_entries.size(); ++i)
                if (query.matches(m_entries[i].text)) hits.push_back(i);
        }
    }
    m_lastQuery = query;
    m_lastHits = hits;
    // After an empty query the next one scans every entry.
    m_lastValid = !query.empty();
    std::vector<const Entry*> out;
    out.reserve(hits.size());
    // The pointers stay valid until the next refresh() replaces m_entries.
    for (size_t i : hits) out.push_back(&m_entries[i]);
    return out;
}

} // namespace dm::memo
