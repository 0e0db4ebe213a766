// SPDX-License-Identifier: MIT
#include "tools/syncservice/replstate.h"

#include "platform/atomicfile.h"
#include "platform/hex.h"

#include <charconv>

namespace dm::syncservice {
namespace {

// parseState requires this exact first line, so a file with any other header reads as no state.
constexpr std::string_view kHeader = "deskmemo-sync state 2";

// Writes two lower-case digits per byte, high nibble first. For example, byte 0x6b becomes "6b".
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

std::optional<std::string> unhex(std::string_view text, size_t maxBytes) {
    // The length is checked before allocating, so a long damaged line asks for no memory. Empty
    // text gives an empty string.
    if (text.size() % 2 || text.size() / 2 > maxBytes) return std::nullopt;
    std::string out(text.size() / 2, '\0');
    for (size_t i = 0; i < out.size(); ++i) {
        int hi = hexDigitValue(text[2 * i]), lo = hexDigitValue(text[2 * i + 1]);
        // A negative value marks a character that is not a hex digit.
        if (hi < 0 || lo < 0) return std::nullopt;
        out[i] = char(hi << 4 | lo);
    }
    return out;
}

std::optional<std::string> version(std::string_view text) {
    std::optional<std::string> v = unhex(text, kVersionBytes);
    // The text must decode to exactly kVersionBytes, that is 64 hex digits. Shorter even-length
    // text passes unhex but fails here.
    return v && v->size() == kVersionBytes ? v : std::nullopt;
}

std::optional<char> direction(std::string_view text) {
    if (text == "d" || text == "h") return text[0];
    return std::nullopt;
}

template <typename T>
std::optional<T> number(std::string_view text, int base = 10) {
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be consumed, so "12x" fails. For unsigned types a leading '-' is
    // rejected. A negative int passes here, and the caller checks the range.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Splits on every single space and keeps empty words. "a  b" gives "a", "", "b", and an empty line
// gives one empty word, so w[0] always exists. This lets "store " (an empty store id) read back as
// two words.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t at = 0;
    while (at <= line.size()) {
        size_t space = line.find(' ', at);
        if (space == std::string_view::npos) space = line.size();
        out.push_back(line.substr(at, space - at));
        at = space + 1;
    }
    return out;
}

// Calls `line` for each complete line; false when the text does not end with a line break.
template <typename Fn>
bool forEachLine(std::string_view text, Fn line) {
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        if (end == std::string_view::npos) return false;
        // A false from the callback stops at once. Empty text returns true without any call.
        if (!line(text.substr(at, end - at))) return false;
        at = end + 1;
    }
    return true;
}

} // namespace

std::string serializeState(const ReplState& state) {
    std::string out(kHeader);
    out += "\nstore " + hex(state.storeId) + "\n";
    char id[16];
    // Writes the id in lower-case hex without leading zeros. At most eight digits are needed, so
    // the 16-byte buffer cannot overflow.
    auto [end, error] = std::to_chars(id, id + sizeof id, state.partnerId, 16);
    (void)error;
    out += "partner ";
    out += std::to_string(state.partnerSlot);
    out += ' ';
    out.append(id, end);
    out += '\n';
    for (const StatePair& p : state.pairs) {
        out += "pair ";
        out += std::to_string(p.oid);
        out += ' ';
        out += hex(p.item);
        out += ' ';
        // An empty synced version is written as "-", which parseState turns back into an empty
        // string.
        out += p.synced.empty() ? std::string("-") : hex(p.synced);
        for (const Pending& v : p.pending) {
            out += ' ';
            out += hex(v.version);
            out += ' ';
            // Written as is. parseState accepts only 'd' or 'h', so any other value makes the file
            // read as no state.
            out += v.direction;
        }
        out += '\n';
    }
    return out;
}

std::optional<ReplState> parseState(std::string_view text) {
    ReplState state;
    bool first = true, sawStore = false, sawPartner = false;
    const bool whole = forEachLine(text, [&](std::string_view line) {
        if (first) {
            first = false;
            // The header's result decides whether reading goes on.
            return line == kHeader;
        }
        const std::vector<std::string_view> w = words(line);
        // Store and partner lines may each appear once, anywhere after the header. Any
        // unrecognised or damaged line rejects the whole file.
        if (w[0] == "store" && w.size() == 2 && !sawStore) {
            auto bytes = unhex(w[1], kMaxStoreIdBytes);
            if (!bytes) return false;
            state.storeId = *bytes;
            // The assignment yields true, which keeps the line loop going.
            return sawStore = true;
        }
        if (w[0] == "partner" && w.size() == 3 && !sawPartner) {
            auto slot = number<int>(w[1]);
            auto id = number<uint32_t>(w[2], 16);
            // Slot 0 is accepted, matching a state written before the slot was known.
            if (!slot || !id || *slot < 0 || *slot > 2) return false;
            state.partnerSlot = *slot;
            state.partnerId = *id;
            return sawPartner = true;
        }
        // The words are "pair", oid, item, synced, then version/direction couples. The count must
        // be even and hold at most kMaxPending couples. For example, 8 words carry 2 pending
        // versions.
        if (w[0] == "pair" && w.size() >= 4 && w.size() % 2 == 0 && (w.size() - 4) / 2 <= kMaxPending) {
            StatePair p;
            auto oid = number<uint32_t>(w[1]);
            auto item = unhex(w[2], kMaxItemBytes);
            if (!oid || !item || item->empty()) return false;
            p.oid = *oid;
            p.item = std::move(*item);
            if (w[3] != "-") {
                auto synced = version(w[3]);
                if (!synced) return false;
                p.synced = std::move(*synced);
            }
            for (size_t i = 4; i < w.size(); i += 2) {
                auto v = version(w[i]);
                auto d = direction(w[i + 1]);
                if (!v || !d) return false;
                p.pending.push_back(Pending{std::move(*v), *d});
            }
            state.pairs.push_back(std::move(p));
            return true;
        }
        return false;
    });
    // `first` still true means the text was empty. `whole` is false when the text does not end
    // with a line break.
    if (!whole || first || !sawStore || !sawPartner) return std::nullopt;
    return state;
}

std::optional<ReplState> loadState(const std::filesystem::path& file) {
    std::string text;
    // A missing or unreadable file counts as no state, the same as a damaged one.
    if (!readWholeFile(file, text)) return std::nullopt;
    return parseState(text);
}

bool saveState(const std::filesystem::path& file, const ReplState& state, std::string_view journal) {
    std::error_code ec;
    // Errors creating the folder are ignored; the write that follows reports the failure.
    std::filesystem::create_directories(file.parent_path(), ec);
    if (!writeFileAtomically(file, serializeState(state))) return false;
    // The other journal lines are in the state now. Should this fail, they only repeat it.
    writeFileAtomically(journalOf(file), journal);
    return true;
}

std::filesystem::path journalOf(const std::filesystem::path& stateFile) {
    std::filesystem::path j = stateFile;
    // Appends to the full name: "sync.state" becomes "sync.state.journal", and any extension is
    // kept.
    j += ".journal";
    return j;
}

std::string journalLine(const JournalEntry& e) {
    // Gives "new d <hex>" or "update 7 h <hex>", with the direction before the version as
    // parseJournal expects.
    std::string line = e.isNew ? std::string("new ") : "update " + std::to_string(e.oid) + ' ';
    line += e.pending.direction;
    line += ' ';
    line += hex(e.pending.version);
    line += '\n';
    return line;
}

std::vector<JournalEntry> parseJournal(std::string_view text) {
    std::vector<JournalEntry> out;
    // A line cut short by a crash is the last one; forEachLine stops there.
    forEachLine(text, [&](std::string_view line) {
        const std::vector<std::string_view> w = words(line);
        JournalEntry e;
        if (w[0] == "new" && w.size() == 3) {
            auto d = direction(w[1]);
            auto v = version(w[2]);
            // An unreadable line is skipped but reading continues. Only a last line without a line
            // break ends the journal early.
            if (!d || !v) return true;
            e.isNew = true;
            e.pending = Pending{std::move(*v), *d};
        } else if (w[0] == "update" && w.size() == 4) {
            auto oid = number<uint32_t>(w[1]);
            auto d = direction(w[2]);
            auto v = version(w[3]);
            if (!oid || !d || !v) return true;
            e.oid = *oid;
            e.pending = Pending{std::move(*v), *d};
        } else {
            return true;
        }
        out.push_back(std::move(e));
        return true;
    });
    return out;
}

} // namespace dm::syncservice
