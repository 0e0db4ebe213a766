// SPDX-License-Identifier: MIT
#include "support/cfxencrypt.h"

namespace {
// Fixed constants of the scrambler: stored PassKey values depend on them, never change them.
constexpr std::string_view kPrefix = "V#";
constexpr std::string_view kSuffix = "#p";
constexpr char kPadding = '*';
constexpr size_t kRounds = 80;
constexpr size_t kResultLength = 78;
} // namespace

bool CfxEncrypt(std::string_view key, std::string_view secret, std::string& out) {
    std::string text;
    // The text is "V#" + key + secret + "#p", padded with '*' to at least 81 bytes: "V#kim#p"
    // gains 74.
    text.reserve(kPrefix.size() + key.size() + secret.size() + kSuffix.size() + kRounds + 1);
    text += kPrefix;
    text += key;
    text += secret;
    text += kSuffix;
    while (text.size() <= kRounds) text += kPadding;

    // Each byte adds its absolute value as a signed char, so 0x80 adds 128 and 0xFF adds 1; bytes
    // past the first 80 still count.
    uint32_t seed = 0;
    for (char c : text) {
        int v = static_cast<signed char>(c);
        seed += uint32_t(v < 0 ? -v : v);
    }
    CfxMsRand rng(seed);
    std::string result(kRounds, '\0');
    for (size_t i = 0; i < kRounds; ++i) {
        // The value is 0 to 254; as a signed char 128 to 254 turn negative, which only matters for
        // the low seven bits kept below.
        int r = static_cast<signed char>(rng.next() % 255);
        int c = static_cast<signed char>(text[i]);
        // Masking with 127 and setting 0x30 gives 0x30-0x3F or 0x70-0x7F, depending on bit 6.
        result[i] = char(((c ^ r) & 127) | 48);
    }
    // 80 characters are made, but only the first 78 are kept.
    result.resize(kResultLength);
    out = std::move(result);
    return true;
}
