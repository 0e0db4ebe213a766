// SPDX-License-Identifier: MIT
#include "netcomp/xmlparam.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <climits>
#include <cstring>

namespace {

bool isQuote(char c) { return c == '"' || c == '\''; }

// Skips leading whitespace and a sign; returns the first digit position and the sign.
const char* skipToNumber(const char* s, bool& negative) {
    while (dm::xml::isWhite((unsigned char)*s)) ++s;
    // The sign is recorded before it is skipped, and a '+' is skipped as well. For example, "
    // -42" sets negative and returns a pointer to "42". Only one sign is taken, so "--5" leaves
    // the pointer on the second '-'.
    negative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    return s;
}

template <typename T>
void formatFixed(CText& out, T value) {
    char buffer[400]; // "%f" of the largest double: 309 digits, the point and six decimals
    // The buffer end is one byte short so that the terminator always fits. On failure to_chars
    // returns the end pointer, so the '\0' still lands inside the buffer. A float is widened to
    // double, so both overloads give six decimals.
    auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, double(value), std::chars_format::fixed, 6);
    *result.ptr = '\0';
    out.SetString(result.ec == std::errc() ? buffer : "0.000000");
}

} // namespace

CParam::CParam() = default;
CParam::~CParam() = default;

void CParam::SetName(const char* name) { m_name.SetString(name); }
const char* CParam::GetName() const { return m_name.GetString() ? m_name.GetString() : ""; }
void CParam::SetValue(const char* value) { m_value.SetString(value); }
const char* CParam::GetValueString() const { return m_value.IsEmpty() ? "" : m_value.GetString(); }
void CParam::SetType(StartType type) { m_type = type; }
CParam::StartType CParam::GetType() const { return m_type; }

CParam::CParam(const char* name, const char* value) {
    m_name.SetString(name);
    m_value.SetString(value);
}

void CParam::SetValue(int value) { SetValue(long(value)); }

void CParam::SetValue(long value) {
    char buffer[32];
    // 32 bytes hold the 20 characters of any 64-bit long with its sign, plus the terminator.
    auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
    *result.ptr = '\0';
    m_value.SetString(buffer);
}

void CParam::SetValue(float value) { formatFixed(m_value, value); }
void CParam::SetValue(double value) { formatFixed(m_value, value); }

long CParam::GetValueLong() const {
    bool negative = false;
    const char* p = skipToNumber(GetValueString(), negative);
    unsigned long magnitude = 0;
    // The negative limit is the magnitude of LONG_MIN, which is one more than LONG_MAX. It is
    // computed in unsigned arithmetic, where that value fits.
    const unsigned long limit = negative ? 0UL - (unsigned long)LONG_MIN : (unsigned long)LONG_MAX;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const unsigned digit = unsigned(*p - '0');
        // Each step saturates at the limit instead of overflowing. With limit LONG_MAX, magnitude
        // 922337203685477580 and digit 7 gives exactly LONG_MAX, while digit 8 exceeds (limit - 8)
        // / 10 and sticks at the limit. Once at the limit, the magnitude stays there for every
        // later digit.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    // Below the limit the magnitude is at most LONG_MAX, so negating it cannot overflow. Only the
    // limit itself maps to LONG_MIN.
    if (negative) return magnitude == limit ? LONG_MIN : -long(magnitude);
    return long(magnitude);
}

float CParam::GetValueFloat() const {
    bool negative = false;
    const char* p = skipToNumber(GetValueString(), negative);
    double value = 0;
    // from_chars takes no leading '+', which is why skipToNumber removes the sign first. A second
    // '-' or a failed parse leaves value at 0.
    if (*p != '-') std::from_chars(p, p + std::strlen(p), value, std::chars_format::general);
    if (negative) value = -value;
    // A finite double beyond the float range, such as "1e39", becomes a signed infinity rather
    // than an out-of-range conversion. Infinities and NaN pass through unchanged.
    if (std::fabs(value) > FLT_MAX && std::isfinite(value)) return value > 0 ? HUGE_VALF : -HUGE_VALF;
    return float(value);
}

void CParam::Empty() {
    m_name.SetString("");
    m_value.SetString("");
    m_type = DoubleQuoted;
}

void CParam::Write(std::string& out) const {
    if (m_name.IsEmpty()) return;
    // Default and DoubleQuoted both write double quotes.
    const char* quote = m_type == Unquoted ? "" : m_type == SingleQuoted ? "'" : "\"";
    out += m_name.GetString();
    out += '=';
    out += quote;
    out += m_value.IsEmpty() ? " " : m_value.GetString();
    out += quote;
}

CParamList::CParamList() = default;
CParamList::~CParamList() = default;

// This stops at the terminator, so text must be NUL-terminated.
int CParamList::SkipWhite(const char* text, int pos) {
    while (text[pos] && dm::xml::isWhite((unsigned char)text[pos])) ++pos;
    return pos;
}

void CParamList::AddParam(const char* name, const char* raw) {
    // A null name or raw value is stored as an empty string, and the attribute goes on the heap.
    addParam(name ? name : "", name ? int(std::strlen(name)) : 0, raw, raw ? int(std::strlen(raw)) : 0, nullptr);
}

void CParamList::addParam(const char* name, int nameLength, const char* raw, int rawLength, dm::xml::Arena* arena) {
    const char* value = "";
    int valueLength = 0;
    CParam::StartType type = CParam::DoubleQuoted;
    if (rawLength > 0 && isQuote(raw[0])) {
        // An unterminated quoted value (the end of the tag came first) keeps all its bytes.
        const bool closed = rawLength >= 2 && raw[rawLength - 1] == raw[0];
        value = raw + 1;
        valueLength = rawLength - 1 - (closed ? 1 : 0);
        type = raw[0] == '\'' ? CParam::SingleQuoted : CParam::DoubleQuoted;
    } else if (rawLength > 0) {
        value = raw;
        valueLength = rawLength;
        type = CParam::Unquoted;
    }
    CParam* param;
    // With an arena, the attribute and both of its strings are placed there; without one, they are
    // allocated with new. The kind is set afterwards in both cases.
    if (arena) {
        param = dm::xml::ArenaPlacement::make<CParam>(*arena);
        param->m_name.setInArena(*arena, name, nameLength);
        param->m_value.setInArena(*arena, value, valueLength);
    } else {
        param = new CParam;
        param->m_name.SetString(name, nameLength);
        param->m_value.SetString(value, valueLength);
    }
    param->m_type = type;
    append(param, arena);
}

void CParamList::Parse(const char* text) {
    // The scan is capped at INT_MAX so that the length fits the int parameter.
    if (text) parse(text, int(strnlen(text, size_t(INT_MAX))));
}

void CParamList::parse(const char* text, int length) { parse(text, length, nullptr); }

void CParamList::parse(const char* text, int length, dm::xml::Arena* arena) {
    if (!text || length <= 0) return;
    // The length is cut at the first NUL byte, if any.
    length = int(strnlen(text, size_t(length)));
    auto skipWhite = [&](int pos) {
        while (pos < length && dm::xml::isWhite((unsigned char)text[pos])) ++pos;
        return pos;
    };
    int pos = skipWhite(0);
    while (pos < length) {
        const int nameStart = pos;
        while (pos < length && text[pos] != '=' && !dm::xml::isWhite((unsigned char)text[pos])) {
            // A quote inside a name ends the whole reading, so `a"b=1 c=2` yields no attributes.
            if (isQuote(text[pos])) return;
            ++pos;
        }
        const int nameEnd = pos;
        pos = skipWhite(pos);
        if (pos >= length) return;      // a name without '=' at the end is dropped
        // Here pos is at the next word, which becomes the next name. For example, "flag x=1" drops
        // flag and keeps x=1.
        if (text[pos] != '=') continue; // so is a bare name followed by another word
        pos = skipWhite(pos + 1);
        const int valueStart = pos;
        if (pos < length && isQuote(text[pos])) {
            // The raw span keeps its quotes for addParam to strip. For example, `a='x y' b=2`
            // gives the raw value `'x y'`. An unterminated quote runs to the end of the text, and
            // `a=` at the end gives an empty value.
            const void* close = std::memchr(text + pos + 1, text[pos], size_t(length - pos - 1));
            pos = close ? int(static_cast<const char*>(close) - text) + 1 : length;
        } else {
            while (pos < length && !dm::xml::isWhite((unsigned char)text[pos])) ++pos;
        }
        addParam(text + nameStart, nameEnd - nameStart, text + valueStart, pos - valueStart, arena);
        pos = skipWhite(pos);
    }
}
