// SPDX-License-Identifier: MIT
// The Windows registry as a typed hierarchical store: one file per hive in the registry
// folder, in the registry editor's REGEDIT4 export form (UTF-8) so people and scripts can read
// and edit it. Key and value names ignore ASCII case. Every change is lock, read, change, write
// temporary file, fsync, rename: concurrent processes never lose each other's values, and a
// crash leaves the old or the new hive.
//
// Text values travel as UTF-8. Beyond the editor's own escapes (\\ and \"), line breaks inside
// a text value are written as \n and \r so that every value stays on one line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dm::reg {

enum class Hive { CurrentUser, LocalMachine, ClassesRoot };
enum class Type { String, Dword, Binary };
// Absent: no such key or value; WrongType: the value exists with another type.
enum class Result { Ok, Absent, WrongType };

struct Value {
    std::string name; // empty for the key's default value ("@")
    Type type = Type::String;
    std::string data; // UTF-8 text or raw bytes
    uint32_t dword = 0;
};

// One hive in memory: a tree of keys ("Software\Vantrel\VelPad" is three levels), each with
// its values in order. Empty path components are ignored ("A\\B" is "A\B").
class HiveData {
public:
    struct Key {
        std::string name; // this key's own name, as first written ("" for the hive's root)
        std::vector<Value> values;
    };

    // What Windows allows, and so all a hive of ours can hold: key names of up to 255
    // characters, keys nested up to 512 levels below the hive's root.
    static constexpr size_t kMaxKeyNameLength = 255;
    static constexpr size_t kMaxKeyDepth = 512;

    // Parses REGEDIT4 text. Lines that cannot be understood are skipped and counted; a key
    // beyond the limits above is skipped with its values, and said in `problems` ("line 7: key
    // nested deeper than 512 levels"). The rest of the hive loads.
    static HiveData parse(std::string_view text, Hive hive, size_t* skippedLines = nullptr,
                          std::vector<std::string>* problems = nullptr);
    // Every key as "[path]" followed by its values, parents before children, siblings by name.
    std::string serialize(Hive hive) const;

    const Key* findKey(std::string_view path) const;
    Key& ensureKey(std::string_view path); // creates missing parents too
    const Value* findValue(std::string_view path, std::string_view name) const;
    void setValue(std::string_view path, Value value);
    bool removeValue(std::string_view path, std::string_view name);
    bool removeKey(std::string_view path); // with everything below it
    std::vector<std::string> subKeyNames(std::string_view path) const;

private:
    // Nodes live in one vector and refer to each other by index, so that no part of the tree
    // (building, copying, destroying, writing) recurses however deep a key is nested.
    struct Node {
        Key key;
        std::map<std::string, size_t> children; // by lower-cased name
    };
    const Node* findNode(std::string_view path) const;
    std::vector<Node> m_nodes{Node{}}; // [0] is the hive's root
    bool m_rootPresent = false;       // "[HKEY_CURRENT_USER]" itself was written or made
};

const char* hiveName(Hive hive); // "HKEY_CURRENT_USER" ...

class Store {
public:
    explicit Store(std::filesystem::path folder);
    // $VANTREL_REGISTRY, else $XDG_CONFIG_HOME/vantrel/registry (~/.config/vantrel/registry).
    static std::filesystem::path defaultFolder();
    const std::filesystem::path& folder() const { return m_folder; }
    std::filesystem::path hiveFile(Hive hive) const;

    Result getString(Hive hive, std::string_view key, std::string_view name, std::string& out) const;
    Result getDword(Hive hive, std::string_view key, std::string_view name, uint32_t& out) const;
    Result getBinary(Hive hive, std::string_view key, std::string_view name, std::string& out) const;
    std::optional<Value> get(Hive hive, std::string_view key, std::string_view name) const;
    bool keyExists(Hive hive, std::string_view key) const;
    std::vector<std::string> subKeys(Hive hive, std::string_view key) const;
    std::vector<Value> values(Hive hive, std::string_view key) const;

    // Writes report false when the hive file cannot be written (folder missing and not
    // creatable, disk full); the file then keeps its previous content.
    bool setString(Hive hive, std::string_view key, std::string_view name, std::string_view text);
    bool setDword(Hive hive, std::string_view key, std::string_view name, uint32_t value);
    bool setBinary(Hive hive, std::string_view key, std::string_view name, std::string_view bytes);
    bool createKey(Hive hive, std::string_view key);
    bool deleteValue(Hive hive, std::string_view key, std::string_view name);
    bool deleteKey(Hive hive, std::string_view key);
    // Several changes under one lock and one write.
    bool update(Hive hive, const std::function<void(HiveData&)>& change);

    // The hive as it is on disk now (empty when there is no file).
    HiveData load(Hive hive) const;

private:
    std::filesystem::path m_folder;
};

} // namespace dm::reg
