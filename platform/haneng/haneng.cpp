// SPDX-License-Identifier: MIT
#include "platform/haneng/haneng.h"

#include "platform/asciicase.h"
#include "platform/cp949.h"

#include <array>
#include <optional>

namespace dm::haneng {
namespace {

// Hangul compatibility jamo: consonants (compound finals included) and vowels.
constexpr char16_t kFirstConsonant = 0x3131, kLastConsonant = 0x314E; // ㄱ … ㅎ
// The syllable block is 11172 code points: 19 initials × 21 vowels × 28 finals.
constexpr char16_t kFirstVowel = 0x314F, kLastVowel = 0x3163;         // ㅏ … ㅣ
constexpr char16_t kFirstSyllable = 0xAC00, kLastSyllable = 0xD7A3;   // 가 … 힣
// Syllable code = 0xAC00 + (initial × 21 + vowel) × 28 + final, where final 0 means none; flush()
// composes with this and hangulToLatin takes it apart again.
constexpr int kVowelCount = 21, kFinalCount = 28;                      // finals: with "none"

// The jamo each key of the two-set layout types, for a … z; shifted letters type the same
// except the five double consonants and two vowels below.
constexpr std::u16string_view kKeyJamo = u"ㅁㅠㅊㅇㄷㄹㅎㅗㅑㅓㅏㅣㅡㅜㅐㅔㅂㄱㄴㅅㅕㅍㅈㅌㅛㅋ";
// Only these seven capitals type their own jamo; any other capital is lowered and types as its
// small letter.
constexpr std::u16string_view kShiftedKeys = u"QWERTOP";
constexpr std::u16string_view kShiftedJamo = u"ㅃㅉㄸㄲㅆㅒㅖ";

// The consonants in the order of the syllable block's initial and final positions.
constexpr std::u16string_view kInitials = u"ㄱㄲㄴㄷㄸㄹㅁㅂㅃㅅㅆㅇㅈㅉㅊㅋㅌㅍㅎ";
constexpr std::u16string_view kFinals = u"ㄱㄲㄳㄴㄵㄶㄷㄹㄺㄻㄼㄽㄾㄿㅀㅁㅂㅄㅅㅆㅇㅈㅊㅋㅌㅍㅎ"; // after "none"

// Two jamo typed one after the other that make one.
struct Pair {
    char16_t first, second, joined;
};
constexpr std::array<Pair, 7> kCompoundVowels{{
    {u'ㅗ', u'ㅏ', u'ㅘ'}, {u'ㅗ', u'ㅐ', u'ㅙ'}, {u'ㅗ', u'ㅣ', u'ㅚ'}, {u'ㅜ', u'ㅓ', u'ㅝ'},
    {u'ㅜ', u'ㅔ', u'ㅞ'}, {u'ㅜ', u'ㅣ', u'ㅟ'}, {u'ㅡ', u'ㅣ', u'ㅢ'},
}};
constexpr std::array<Pair, 11> kCompoundFinals{{
    {u'ㄱ', u'ㅅ', u'ㄳ'}, {u'ㄴ', u'ㅈ', u'ㄵ'}, {u'ㄴ', u'ㅎ', u'ㄶ'}, {u'ㄹ', u'ㄱ', u'ㄺ'},
    {u'ㄹ', u'ㅁ', u'ㄻ'}, {u'ㄹ', u'ㅂ', u'ㄼ'}, {u'ㄹ', u'ㅅ', u'ㄽ'}, {u'ㄹ', u'ㅌ', u'ㄾ'},
    {u'ㄹ', u'ㅍ', u'ㄿ'}, {u'ㄹ', u'ㅎ', u'ㅀ'}, {u'ㅂ', u'ㅅ', u'ㅄ'},
}};

bool isConsonant(char16_t c) { return c >= kFirstConsonant && c <= kLastConsonant; }
bool isVowel(char16_t c) { return c >= kFirstVowel && c <= kLastVowel; }
bool isSyllable(char16_t c) { return c >= kFirstSyllable && c <= kLastSyllable; }

std::optional<char16_t> jamoForKey(char16_t key) {
    // The shifted table is searched before lowering, so Q gives ㅃ while q gives ㅂ.
    if (const size_t shifted = kShiftedKeys.find(key); shifted != std::u16string_view::npos) return kShiftedJamo[shifted];
    key = asciiLower(key);
    // key - 'a' indexes the 26 entries of kKeyJamo; digits, punctuation and non-ASCII give
    // nullopt, which latinToHangul passes through.
    if (key >= u'a' && key <= u'z') return kKeyJamo[key - u'a'];
    return std::nullopt;
}

// The key that types a simple jamo (small letters where one does).
std::optional<char16_t> keyForJamo(char16_t jamo) {
    // A compound jamo such as ㅘ or ㄳ is in neither table and gives nullopt, so appendKeys splits
    // it into halves.
    if (const size_t i = kKeyJamo.find(jamo); i != std::u16string_view::npos) return char16_t(u'a' + i);
    if (const size_t i = kShiftedJamo.find(jamo); i != std::u16string_view::npos) return kShiftedKeys[i];
    return std::nullopt;
}

// Linear search by the combined jamo; the pointer refers into the static table, so it never
// dangles.
template <size_t N>
const Pair* findJoined(const std::array<Pair, N>& pairs, char16_t joined) {
    for (const Pair& p : pairs)
        if (p.joined == joined) return &p;
    return nullptr;
}

// The first element must match `first` and the second `second`: ㅗ then ㅏ joins, ㅏ then ㅗ does not.
template <size_t N>
std::optional<char16_t> join(const std::array<Pair, N>& pairs, char16_t first, char16_t second) {
    for (const Pair& p : pairs)
        if (p.first == first && p.second == second) return p.joined;
    return std::nullopt;
}

int initialIndex(char16_t c) {
    const size_t i = kInitials.find(c);
    return i == std::u16string_view::npos ? -1 : int(i);
}

// 1 … 27, or -1 for a consonant that cannot end a syllable (ㄸ ㅃ ㅉ).
int finalIndex(char16_t c) {
    // Plus one because index 0 of the syllable's final slot means "no final"; ㄴ is at 3 here and
    // gives 4.
    const size_t i = kFinals.find(c);
    return i == std::u16string_view::npos ? -1 : int(i) + 1;
}

// Composes jamo into syllables the way a two-set input method does while keys are typed.
class Composer {
public:
    // Only a reference is kept, so the Composer must not outlive `out`.
    explicit Composer(std::u16string& out) : m_out(out) {}

    void consonant(char16_t c) {
        // A consonant becomes the final only when the syllable has both initial and vowel and no
        // final yet. finalIndex > 0 keeps ㄸ ㅃ ㅉ out, so they start a new syllable instead.
        if (m_initial && m_vowel && !m_final && finalIndex(c) > 0) {
            m_final = c;
            return;
        }
        if (m_final) {
            // ㄹ then ㄱ becomes ㄺ. No pair starts with a compound, so a third consonant always
            // flushes.
            if (std::optional<char16_t> joined = join(kCompoundFinals, m_final, c)) {
                m_final = *joined;
                return;
            }
        }
        // The pending syllable (or a lone consonant typed before) is emitted, and `c` waits as the
        // next initial.
        flush();
        m_initial = c;
    }

    void vowel(char16_t v) {
        // Typing "dkssud": after 안 holds ㄴ as final, the second ㄴ cannot join it, so 안 is flushed
        // and ㄴ takes the vowel ㅕ. The final only moves when a vowel follows.
        if (m_final) {
            // The final consonant (or the second half of a compound one) opens the next syllable.
            char16_t next = m_final;
            // A compound final splits: ㄺ followed by a vowel leaves ㄹ in this syllable and ㄱ opens
            // the next one.
            if (const Pair* p = findJoined(kCompoundFinals, m_final)) {
                m_final = p->first;
                next = p->second;
            } else {
                m_final = 0;
            }
            // flush() zeroes every field, so the new initial and vowel are set only after it.
            flush();
            m_initial = next;
            m_vowel = v;
            return;
        }
        // A second vowel either compounds (ㅜ + ㅓ → ㅝ) or ends the syllable and stands as a new
        // vowel-only syllable.
        if (m_vowel) {
            if (std::optional<char16_t> joined = join(kCompoundVowels, m_vowel, v)) {
                m_vowel = *joined;
                return;
            }
            flush();
        }
        m_vowel = v;
    }

    void flush() {
        // A syllable needs both an initial and a vowel. A lone initial or vowel is emitted as a
        // compatibility jamo, for example "r" alone gives ㄱ.
        if (m_initial && m_vowel) {
            const int t = m_final ? finalIndex(m_final) : 0;
            // For 안, initial ㅇ is 11, vowel ㅏ is 0 and final ㄴ is 4: 0xAC00 + (11×21+0)×28 + 4 =
            // 0xC548.
            m_out += char16_t(kFirstSyllable + (initialIndex(m_initial) * kVowelCount + (m_vowel - kFirstVowel)) * kFinalCount + t);
        } else if (m_initial) {
            m_out += m_initial;
        } else if (m_vowel) {
            m_out += m_vowel;
        }
        // All three are cleared so that the next key begins an empty syllable.
        m_initial = m_vowel = m_final = 0;
    }

private:
    std::u16string& m_out;
    // 0 marks an empty slot; every jamo is nonzero.
    char16_t m_initial = 0, m_vowel = 0, m_final = 0;
};

// The keys of one compatibility jamo, simple or compound.
void appendKeys(std::u16string& out, char16_t jamo) {
    if (std::optional<char16_t> key = keyForJamo(jamo)) {
        out += *key;
        return;
    }
    // Compounds recurse into their halves: ㅘ gives "hk" and ㄺ gives "fr".
    const Pair* p = isVowel(jamo) ? findJoined(kCompoundVowels, jamo) : findJoined(kCompoundFinals, jamo);
    if (!p) {
        out += jamo; // no key types it
        return;
    }
    appendKeys(out, p->first);
    appendKeys(out, p->second);
}

bool isConvertibleHangul(char16_t c) { return isSyllable(c) || isConsonant(c) || isVowel(c); }

} // namespace

// Only convertible Hangul and ASCII letters are counted; digits, spaces and other scripts count
// for neither side.
Direction detectDirection(std::u16string_view text) {
    size_t hangul = 0, latin = 0;
    for (char16_t c : text) {
        if (isConvertibleHangul(c)) ++hangul;
        else if (isAsciiLetter(c)) ++latin;
    }
    if (hangul == 0 && latin == 0) return Direction::None;
    // Ties go to ToHangul: "ab가" counts 1 against 2 and converts to Hangul.
    return hangul > latin ? Direction::ToLatin : Direction::ToHangul;
}

std::u16string latinToHangul(std::u16string_view text) {
    std::u16string out;
    // Every output character consumes at least one input character, so the text's length is
    // enough.
    out.reserve(text.size());
    Composer composer(out);
    for (char16_t c : text) {
        const std::optional<char16_t> jamo = jamoForKey(c);
        if (!jamo) {
            // A non-key character ends the pending syllable first, so the characters keep their
            // order.
            composer.flush();
            out += c;
        } else if (isVowel(*jamo)) {
            composer.vowel(*jamo);
        } else {
            composer.consonant(*jamo);
        }
    }
    composer.flush();
    return out;
}

std::u16string hangulToLatin(std::u16string_view text) {
    std::u16string out;
    // This is a guess rather than a bound: a syllable with a compound vowel and a compound final
    // takes five keys, and the string grows as needed.
    out.reserve(text.size() * 3);
    for (char16_t c : text) {
        if (isSyllable(c)) {
            // For 안, s = 6472: 6472 / 588 = 11 gives ㅇ, 6472 / 28 % 21 = 0 gives ㅏ, and 6472 % 28
            // = 4 gives kFinals[3] = ㄴ. The keys are "dks".
            const int s = c - kFirstSyllable;
            const int t = s % kFinalCount;
            appendKeys(out, kInitials[s / (kVowelCount * kFinalCount)]);
            appendKeys(out, char16_t(kFirstVowel + s / kFinalCount % kVowelCount));
            // t is 1-based into kFinals because 0 means no final.
            if (t) appendKeys(out, kFinals[t - 1]);
        } else if (isConsonant(c) || isVowel(c)) {
            appendKeys(out, c);
        } else {
            out += c;
        }
    }
    return out;
}

Conversion convertAuto(std::u16string_view text) {
    Conversion result;
    result.direction = detectDirection(text);
    switch (result.direction) {
    case Direction::ToHangul: result.text = latinToHangul(text); break;
    case Direction::ToLatin: result.text = hangulToLatin(text); break;
    case Direction::None: result.text = text; break;
    }
    return result;
}

std::string convertUtf8(std::string_view text, Direction direction) {
    // With Direction::None the switch falls through and the input is only re-encoded.
    const std::u16string wide = cp949::utf8ToUtf16(text);
    switch (direction) {
    case Direction::ToHangul: return cp949::utf16ToUtf8(latinToHangul(wide));
    case Direction::ToLatin: return cp949::utf16ToUtf8(hangulToLatin(wide));
    case Direction::None: break;
    }
    return cp949::utf16ToUtf8(wide);
}

Utf8Conversion convertAutoUtf8(std::string_view text) {
    // Detection runs on UTF-16, so a Hangul syllable counts once and not once per UTF-8 byte.
    const Conversion c = convertAuto(cp949::utf8ToUtf16(text));
    return {cp949::utf16ToUtf8(c.text), c.direction};
}

} // namespace dm::haneng
