// SPDX-License-Identifier: MIT
#include "tools/syncservice/replstate.h"

#include "platform/atomicfile.h"

#include <charconv>

namespace dm::syncservice {
namespace {

constexpr std::string_view kHeader = "deskmemo-sync state 1";

std::string hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

int nibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> unhex(std::string_view text, size_t maxBytes) {
    if (text.size() % 2 || text.size() / 2 > maxBytes) return std::nullopt;
    std::string out(text.size() / 2, '\0');
    for (size_t i = 0; i < out.size(); ++i) {
        int hi = nibble(text[2 * i]), lo = nibble(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out[i] = char(hi << 4 | lo);
    }
    return out;
}

template <typename T>
std::optional<T> number(std::string_view text, int base = 10) {
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Splits "word rest" at the first space.
std::pair<std::string_view, std::string_view> split(std::string_view line) {
    const size_t space = line.find(' ');
    if (space == std::string_view::npos) return {line, {}};
    return {line.substr(0, space), line.substr(space + 1)};
}

} // namespace

std::string serializeState(const ReplState& state) {
    std::string out(kHeader);
    out += "\nstore " + hex(state.storeId) + "\n";
    char id[16];
    auto [end, error] = std::to_chars(id, id + sizeof id, state.partnerId, 16);
    (void)error;
    out += "partner " + std::to_string(state.partnerSlot) + " " + std::string(id, end) + "\n";
    for (const StatePair& p : state.pairs) out += "pair " + std::to_string(p.oid) + " " + hex(p.item) + "\n";
    return out;
}

std::optional<ReplState> parseState(std::string_view text) {
    ReplState state;
    bool sawStore = false, sawPartner = false;
    size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) return std::nullopt; // every line ends: a cut file is no state
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (first) {
            if (line != kHeader) return std::nullopt;
            first = false;
            continue;
        }
        auto [word, rest] = split(line);
        if (word == "store" && !sawStore) {
            auto bytes = unhex(rest, kMaxStoreIdBytes);
            if (!bytes) return std::nullopt;
            state.storeId = *bytes;
            sawStore = true;
        } else if (word == "partner" && !sawPartner) {
            auto [slot, id] = split(rest);
            auto s = number<int>(slot);
            auto i = number<uint32_t>(id, 16);
            if (!s || !i || *s < 0 || *s > 2) return std::nullopt;
            state.partnerSlot = *s;
            state.partnerId = *i;
            sawPartner = true;
        } else if (word == "pair") {
            auto [oid, item] = split(rest);
            auto o = number<uint32_t>(oid);
            auto bytes = unhex(item, kMaxItemBytes);
            if (!o || !bytes || bytes->empty()) return std::nullopt;
            state.pairs.push_back({*o, std::move(*bytes)});
        } else {
            return std::nullopt;
        }
    }
    if (first || !sawStore || !sawPartner) return std::nullopt;
    return state;
}

std::optional<ReplState> loadState(const std::filesystem::path& file) {
    std::string text;
    if (!readWholeFile(file, text)) return std::nullopt;
    return parseState(text);
}

bool saveState(const std::filesystem::path& file, const ReplState& state) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    return writeFileAtomically(file, serializeState(state));
}

} // namespace dm::syncservice
