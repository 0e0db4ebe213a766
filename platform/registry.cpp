// SPDX-License-Identifier: MIT
#include "platform/registry.h"
#include "platform/hex.h"

#include "platform/atomicfile.h"
#include "platform/fileutil.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

namespace dm::reg {
namespace {

// Every comparison of value names in this file goes through here, so a name given as "Path" finds
// a value stored as "path"; keys use asciiLowered map keys instead.
bool sameName(std::string_view a, std::string_view b) { return equalsIgnoreCase(a, b); }

// Escapes backslash, quote, LF and CR so that a value never spans lines; a"b becomes "a\"b" and a
// line break becomes \n, which unquote turns back.
std::string quote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

// Reads a quoted string starting at text[pos] == '"'; advances pos past the closing quote.
std::optional<std::string> unquote(std::string_view text, size_t& pos) {
    // The caller must point pos at the opening quote; anything else is not a quoted string.
    if (pos >= text.size() || text[pos] != '"') return std::nullopt;
    std::string out;
    for (++pos; pos < text.size(); ++pos) {
        char c = text[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        if (c == '\\' && pos + 1 < text.size()) {
            char e = text[++pos];
            out += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
        } else {
            out += c;
        }
    }
    // Running off the end without a closing quote makes the whole line unreadable, and parse
    // counts it as skipped.
    return std::nullopt;
}

// Accepts the three data forms serialize writes: a quoted string, dword: with hex digits, and hex:
// with byte pairs; anything else is nullopt.
std::optional<Value> parseData(std::string_view data) {
    Value v;
    if (!data.empty() && data.front() == '"') {
        size_t pos = 0;
        auto text = unquote(data, pos);
        if (!text) return std::nullopt;
        v.type = Type::String;
        v.data = *text;
        return v;
    }
    if (data.rfind("dword:", 0) == 0) {
        std::string_view digits = data.substr(6);
        // At most eight digits, so the value fits in 32 bits without overflow: "dword:0000002a"
        // gives 2, then 2<<4|10 = 42.
        if (digits.empty() || digits.size() > 8) return std::nullopt;
        uint32_t n = 0;
        for (char c : digits) {
            int d = hexDigitValue(c);
            if (d < 0) return std::nullopt;
            n = n << 4 | uint32_t(d);
        }
        v.type = Type::Dword;
        v.dword = n;
        return v;
    }
    // "hex:" alone is an empty binary value; separators are optional, so "hex:01,ff" and
    // "hex:01ff" both give the bytes 0x01 0xFF.
    if (data.rfind("hex:", 0) == 0) {
        v.type = Type::Binary;
        std::string_view bytes = data.substr(4);
        size_t i = 0;
        while (i < bytes.size()) {
            while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == ',')) ++i;
            if (i >= bytes.size()) break;
            // An odd digit count fails: "hex:1ff" reads 0x1F and then finds a lone f.
            if (i + 1 >= bytes.size() || hexDigitValue(bytes[i]) < 0 || hexDigitValue(bytes[i + 1]) < 0) return std::nullopt;
            v.data += char(hexDigitValue(bytes[i]) << 4 | hexDigitValue(bytes[i + 1]));
            i += 2;
        }
        return v;
    }
    return std::nullopt;
}

// Holds an exclusive lock on the hive's lock file for the life of the object.
class HiveLock {
public:
    // The lock lives in its own file because the hive file is replaced on every write; a lock on
    // the old file would not stop a writer that opened the new one.
    explicit HiveLock(const std::filesystem::path& lockPath) {
        // Never through a planted link, never blocked on a FIFO: only a regular file locks.
        m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        struct stat st {};
        // A path that opened but is not a regular file leaves the lock unheld instead of locking a
        // device or directory.
        if (m_fd >= 0 && (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(m_fd);
            m_fd = -1;
        }
        // Blocks until no other process holds the lock; closing the descriptor in the destructor
        // releases it.
        if (m_fd >= 0) ::flock(m_fd, LOCK_EX);
    }
    ~HiveLock() {
        if (m_fd >= 0) ::close(m_fd);
    }
    // False means the lock file could not be opened or was not a regular file, and update then
    // gives up without touching the hive.
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace

const char* hiveName(Hive hive) {
    switch (hive) {
    case Hive::CurrentUser: return "HKEY_CURRENT_USER";
    case Hive::LocalMachine: return "HKEY_LOCAL_MACHINE";
    case Hive::ClassesRoot: return "HKEY_CLASSES_ROOT";
    }
    // Reached only for a value outside the enumeration.
    return "";
}

namespace {

// The non-empty components of a key path, in order.
std::vector<std::string_view> splitPath(std::string_view path) {
    // "\A\\B\" gives {"A", "B"}; an empty path gives no parts, which every caller reads as the
    // hive's root.
    std::vector<std::string_view> parts;
    size_t pos = 0;
    // The <= lets the text after the last backslash be taken as a part.
    while (pos <= path.size()) {
        size_t slash = path.find('\\', pos);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > pos) parts.push_back(path.substr(pos, slash - pos));
        pos = slash + 1;
    }
    return parts;
}

// Counts code points by skipping continuation bytes (10xxxxxx), so "é", two bytes, counts as one
// character against the name limit.
size_t characterCount(std::string_view utf8) {
    size_t n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Why a key path from a file cannot be taken, or empty when it can.
std::string keyPathProblem(const std::vector<std::string_view>& parts) {
    if (parts.size() > HiveData::kMaxKeyDepth)
        return "key nested deeper than " + std::to_string(HiveData::kMaxKeyDepth) + " levels";
    for (std::string_view part : parts)
        if (characterCount(part) > HiveData::kMaxKeyNameLength)
            return "key name longer than " + std::to_string(HiveData::kMaxKeyNameLength) + " characters";
    return {};
}

} // namespace

// Works line by line with one current key; any line it cannot place adds to the skipped count
// rather than stopping the parse.
HiveData HiveData::parse(std::string_view text, Hive hive, size_t* skippedLines, std::vector<std::string>* problems) {
    HiveData data;
    size_t skipped = 0;
    size_t lineNumber = 0;
    std::string prefix = std::string(hiveName(hive));
    Key* current = nullptr;
    std::string pending; // a value line continued with a trailing backslash
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string_view raw = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        ++lineNumber;
        // A continued hex line is joined with the next raw line; the next line's indentation stays
        // inside, where the hex parser skips it: "hex:01,\" and "  02" give 01 02.
        std::string line = pending + std::string(raw);
        pending.clear();
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        line.erase(0, first);
        if (line.back() == '\\' && line.find("=hex:") != std::string::npos) {
            line.pop_back();
            pending = line;
            continue;
        }
        // The header line and ; comments are not counted as skipped.
        if (line == "REGEDIT4" || line[0] == ';') continue;
        if (line.front() == '[') {
            // Cleared first so that values following a rejected header are skipped instead of
            // landing in the previous key.
            current = nullptr;
            if (line.back() != ']') {
                ++skipped;
                continue;
            }
            std::string_view path = std::string_view(line).substr(1, line.size() - 2);
            // The hive name must match ignoring case and be followed by a backslash or the end:
            // "[HKEY_CURRENT_USERX]" or another hive's key is skipped.
            if (!sameName(path.substr(0, prefix.size()), prefix) ||
                (path.size() > prefix.size() && path[prefix.size()] != '\\')) {
                ++skipped;
                continue;
            }
            // What is left is "" for the root header or starts with a backslash, whose empty first
            // part splitPath drops.
            path.remove_prefix(prefix.size());
            if (std::string why = keyPathProblem(splitPath(path)); !why.empty()) {
                ++skipped;
                if (problems) problems->push_back("line " + std::to_string(lineNumber) + ": " + why + " skipped");
                continue;
            }
            // The pointer stays valid because only the next header calls ensureKey again, and that
            // header replaces it.
            current = &data.ensureKey(path);
            continue;
        }
        if (!current) {
            ++skipped;
            continue;
        }
        std::string name;
        size_t p = 0;
        // "@" is the default value, whose name stays empty.
        if (line[0] == '@') {
            p = 1;
        } else {
            // unquote leaves p just past the name's closing quote.
            auto n = unquote(line, p);
            if (!n) {
                ++skipped;
                continue;
            }
            name = *n;
        }
        // No spaces around '=' are accepted: "a" = "b" fails here because p points at a space.
        if (p >= line.size() || line[p] != '=') {
            ++skipped;
            continue;
        }
        auto value = parseData(std::string_view(line).substr(p + 1));
        if (!value) {
            ++skipped;
            continue;
        }
        value->name = name;
        std::vector<Value>& values = current->values;
        // A name that repeats in a key, ignoring case, takes the later data but keeps the first
        // spelling and position.
        auto same = std::find_if(values.begin(), values.end(), [&](const Value& v) { return sameName(v.name, name); });
        if (same != values.end()) {
            value->name = same->name;
            *same = std::move(*value);
        } else {
            values.push_back(std::move(*value));
        }
    }
    // Only the skip count is reported; the parsed data is returned either way.
    if (skippedLines) *skippedLines = skipped;
    return data;
}

std::string HiveData::serialize(Hive hive) const {
    std::string out = "REGEDIT4\n";
    auto writeKey = [&](const std::string& path, const Key& key) {
        out += "\n[";
        out += hiveName(hive);
        out += path;
        out += "]\n";
        for (const Value& v : key.values) {
            // An empty name is the default value and is written as @, matching what parse reads.
            out += v.name.empty() ? "@" : quote(v.name);
            out += '=';
            switch (v.type) {
            case Type::String: out += quote(v.data); break;
            case Type::Dword: {
                char buf[16];
                // Always eight lowercase digits: 42 becomes dword:0000002a.
                std::snprintf(buf, sizeof buf, "dword:%08x", v.dword);
                out += buf;
                break;
            }
            case Type::Binary: {
                out += "hex:";
                for (size_t i = 0; i < v.data.size(); ++i) {
                    char buf[4];
                    // The bytes go on one line with no continuation backslashes, however long the
                    // value is.
                    std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", unsigned(uint8_t(v.data[i])));
                    out += buf;
                }
                break;
            }
            }
            out += '\n';
        }
    };
    // The root header appears only once it was read or made with an empty path.
    if (m_rootPresent) writeKey({}, m_nodes[0].key);
    // Depth first with an explicit stack of child iterators; `path` grows and shrinks with it.
    struct Frame {
        std::map<std::string, size_t>::const_iterator next, end;
        size_t pathLength;
    };
    std::string path;
    // Each frame remembers the path length of its parent so that leaving a subtree restores the
    // path.
    std::vector<Frame> stack{{m_nodes[0].children.begin(), m_nodes[0].children.end(), 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.end) {
            path.resize(frame.pathLength);
            stack.pop_back();
            continue;
        }
        // Children come in map order, so siblings are written sorted by lower-cased name but with
        // their own spelling.
        const Node& node = m_nodes[(frame.next++)->second];
        path.resize(frame.pathLength);
        path += '\\';
        path += node.key.name;
        writeKey(path, node.key);
        // The child frame is pushed after its key is written, so parents come before children;
        // frame is not used after this push, which may reallocate the stack.
        stack.push_back({node.children.begin(), node.children.end(), path.size()});
    }
    return out;
}

const HiveData::Node* HiveData::findNode(std::string_view path) const {
    std::vector<std::string_view> parts = splitPath(path);
    // An empty path finds the root only when its header was read or made.
    if (parts.empty()) return m_rootPresent ? &m_nodes[0] : nullptr;
    size_t at = 0;
    for (std::string_view part : parts) {
        auto it = m_nodes[at].children.find(asciiLowered(part));
        if (it == m_nodes[at].children.end()) return nullptr;
        at = it->second;
    }
    return &m_nodes[at];
}

const HiveData::Key* HiveData::findKey(std::string_view path) const {
    const Node* node = findNode(path);
    return node ? &node->key : nullptr;
}

HiveData::Key& HiveData::ensureKey(std::string_view path) {
    std::vector<std::string_view> parts = splitPath(path);
    // Only an empty path marks the root present; making a deeper key does not write a root header.
    if (parts.empty()) m_rootPresent = true;
    size_t at = 0;
    for (std::string_view part : parts) {
        const size_t fresh = m_nodes.size();
        // try_emplace keeps an existing index, so a later "software" reuses a key first made as
        // "Software" and keeps that spelling.
        const size_t next = m_nodes[at].children.try_emplace(asciiLowered(part), fresh).first->second;
        if (next == fresh) m_nodes.push_back(Node{Key{std::string(part), {}}, {}}); // may move every node
        at = next;
    }
    // The reference holds only until the next call that adds nodes, since push_back can move them
    // all.
    return m_nodes[at].key;
}

const Value* HiveData::findValue(std::string_view path, std::string_view name) const {
    const Key* key = findKey(path);
    if (!key) return nullptr;
    for (const Value& v : key->values)
        if (sameName(v.name, name)) return &v;
    return nullptr;
}

void HiveData::setValue(std::string_view path, Value value) {
    Key& key = ensureKey(path);
    for (Value& v : key.values) {
        if (sameName(v.name, value.name)) {
            // A replaced value keeps its old spelling and its place among the key's values.
            value.name = v.name;
            v = std::move(value);
            return;
        }
    }
    key.values.push_back(std::move(value));
}

bool HiveData::removeValue(std::string_view path, std::string_view name) {
    const Node* node = findNode(path);
    if (!node) return false;
    // findNode is const, so its node is turned back into an index to change the values.
    auto& values = m_nodes[size_t(node - m_nodes.data())].key.values;
    for (auto v = values.begin(); v != values.end(); ++v) {
        if (sameName(v->name, name)) {
            values.erase(v);
            return true;
        }
    }
    return false;
}

// An empty path is the root, which cannot be removed.
bool HiveData::removeKey(std::string_view path) {
    std::vector<std::string_view> parts = splitPath(path);
    if (parts.empty()) return false;
    size_t at = 0;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        auto it = m_nodes[at].children.find(asciiLowered(parts[i]));
        if (it == m_nodes[at].children.end()) return false;
        at = it->second;
    }
    // The subtree stays in the vector, out of reach; a hive in memory lives only for one change.
    return m_nodes[at].children.erase(asciiLowered(parts.back())) > 0;
}

std::vector<std::string> HiveData::subKeyNames(std::string_view path) const {
    std::vector<std::string> names;
    // Unlike findNode, an empty path lists the root's children even when the root itself was never
    // written.
    const Node* node = splitPath(path).empty() ? &m_nodes[0] : findNode(path);
    if (!node) return names;
    for (const auto& [lower, index] : node->children) names.push_back(m_nodes[index].key.name);
    return names;
}

Store::Store(std::filesystem::path folder) : m_folder(std::move(folder)) {}

std::filesystem::path Store::defaultFolder() {
    if (const char* env = std::getenv("VANTREL_REGISTRY"); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "vantrel/registry";
    const char* home = std::getenv("HOME");
    // Without HOME the folder is relative to the working directory.
    return std::filesystem::path(home && *home ? home : ".") / ".config/vantrel/registry";
}

// One file per hive, such as HKEY_CURRENT_USER.reg in the folder.
std::filesystem::path Store::hiveFile(Hive hive) const { return m_folder / (std::string(hiveName(hive)) + ".reg"); }

namespace {

// Says a problem of a hive file on stderr once per process: hives are read on every lookup.
void reportOnce(const std::string& line) {
    // Static, so messages are remembered across calls and threads; each distinct message is
    // printed once.
    static std::mutex mutex;
    static std::set<std::string> said;
    std::lock_guard<std::mutex> lock(mutex);
    if (said.insert(line).second) std::fprintf(stderr, "registry: %s\n", line.c_str());
}

// Reads a hive file into `out`. A missing file is an empty hive; false when the file is there
// but cannot be taken (not a regular file, too large, unreadable): a change must not replace it.
bool readHive(const std::filesystem::path& file, Hive hive, HiveData& out) {
    std::string text;
    const ReadFileStatus status = readFile(file, text);
    if (status != ReadFileStatus::Ok) {
        out = {};
        std::error_code ec;
        // A file that is not there is an empty hive, and update may then create it.
        if (!std::filesystem::exists(file, ec)) return true;
        reportOnce(file.string() + ": " + describe(status) + "; left as it is");
        return false;
    }
    std::vector<std::string> problems;
    // Key-limit problems are reported; the plain skip count is not collected.
    out = HiveData::parse(text, hive, nullptr, &problems);
    for (const std::string& p : problems) reportOnce(file.string() + ": " + p);
    return true;
}

} // namespace

HiveData Store::load(Hive hive) const {
    HiveData data;
    // Readers ignore the result: an unreadable file reads as an empty hive.
    readHive(hiveFile(hive), hive, data);
    return data;
}

std::optional<Value> Store::get(Hive hive, std::string_view key, std::string_view name) const {
    // Each lookup reads and parses the whole file, and the value is copied out of the local hive.
    HiveData data = load(hive);
    const Value* v = data.findValue(key, name);
    if (!v) return std::nullopt;
    return *v;
}

Result Store::getString(Hive hive, std::string_view key, std::string_view name, std::string& out) const {
    auto v = get(hive, key, name);
    if (!v) return Result::Absent;
    // A value of another type is WrongType, not Absent, and out is left unchanged.
    if (v->type != Type::String) return Result::WrongType;
    out = v->data;
    return Result::Ok;
}

Result Store::getDword(Hive hive, std::string_view key, std::string_view name, uint32_t& out) const {
    auto v = get(hive, key, name);
    if (!v) return Result::Absent;
    if (v->type != Type::Dword) return Result::WrongType;
    out = v->dword;
    return Result::Ok;
}

Result Store::getBinary(Hive hive, std::string_view key, std::string_view name, std::string& out) const {
    auto v = get(hive, key, name);
    if (!v) return Result::Absent;
    if (v->type != Type::Binary) return Result::WrongType;
    out = v->data;
    return Result::Ok;
}

bool Store::keyExists(Hive hive, std::string_view key) const { return load(hive).findKey(key) != nullptr; }

std::vector<std::string> Store::subKeys(Hive hive, std::string_view key) const { return load(hive).subKeyNames(key); }

// The values are returned as a copy; an unknown key gives an empty list.
std::vector<Value> Store::values(Hive hive, std::string_view key) const {
    HiveData data = load(hive);
    const HiveData::Key* k = data.findKey(key);
    return k ? k->values : std::vector<Value>{};
}

// The order matters: folder, lock, read, change, write, all under the one lock so that no other
// process's change falls between the read and the write.
bool Store::update(Hive hive, const std::function<void(HiveData&)>& change) {
    createPrivateDirectories(m_folder); // it holds passwords
    HiveLock lock(m_folder / ("." + std::string(hiveName(hive)) + ".lock"));
    if (!lock.held()) return false;
    HiveData data;
    // An existing file that could not be read is not overwritten with the changed empty hive.
    if (!readHive(hiveFile(hive), hive, data)) return false;
    change(data);
    // The hive is rewritten even when change altered nothing.
    return writeFileAtomically(hiveFile(hive), data.serialize(hive));
}

bool Store::setString(Hive hive, std::string_view key, std::string_view name, std::string_view text) {
    // The captured views are used only while update runs change.
    return update(hive, [&](HiveData& d) { d.setValue(key, Value{std::string(name), Type::String, std::string(text), 0}); });
}

bool Store::setDword(Hive hive, std::string_view key, std::string_view name, uint32_t value) {
    return update(hive, [&](HiveData& d) { d.setValue(key, Value{std::string(name), Type::Dword, {}, value}); });
}

bool Store::setBinary(Hive hive, std::string_view key, std::string_view name, std::string_view bytes) {
    return update(hive, [&](HiveData& d) { d.setValue(key, Value{std::string(name), Type::Binary, std::string(bytes), 0}); });
}

bool Store::createKey(Hive hive, std::string_view key) {
    return update(hive, [&](HiveData& d) { d.ensureKey(key); });
}

bool Store::deleteValue(Hive hive, std::string_view key, std::string_view name) {
    bool removed = false;
    bool written = update(hive, [&](HiveData& d) { removed = d.removeValue(key, name); });
    // False both when the write failed and when there was no such value; the file is rewritten in
    // either case.
    return written && removed;
}

bool Store::deleteKey(Hive hive, std::string_view key) {
    bool removed = false;
    bool written = update(hive, [&](HiveData& d) { removed = d.removeKey(key); });
    // The same holds for keys: a missing key gives false even after a successful write.
    return written && removed;
}

} // namespace dm::reg
