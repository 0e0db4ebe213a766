// SPDX-License-Identifier: MIT
// A small JSON writer for memotool's dumps: objects and arrays opened and closed in order,
// strings escaped (UTF-8 passes through), doubles printed exactly, non-finite numbers as null.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace memotool {

// m_first is a stack with one entry per open container. prefix() uses it to place commas, line
// breaks and indentation, so begin and end calls must pair in order.
class JsonOut {
public:
    explicit JsonOut(std::ostream& out) : m_out(out) {}

    void beginObject(std::string_view key = {}) { open(key, '{'); }
    void endObject() { close('}'); }
    void beginArray(std::string_view key = {}) { open(key, '['); }
    void endArray() { close(']'); }

    void field(std::string_view key, std::string_view text) {
        prefix(key);
        string(text);
    }
    // Without this overload, a string literal would convert to bool in preference to string_view
    // and print as true.
    void field(std::string_view key, const char* text) { field(key, std::string_view(text)); }
    void field(std::string_view key, int64_t n) {
        prefix(key);
        m_out << n;
    }
    // Both 32-bit types fit into int64_t without loss. uint64_t keeps its own overload so values
    // above the int64_t maximum print correctly.
    void field(std::string_view key, int32_t n) { field(key, int64_t(n)); }
    void field(std::string_view key, uint32_t n) { field(key, int64_t(n)); }
    void field(std::string_view key, uint64_t n) {
        prefix(key);
        m_out << n;
    }
    void field(std::string_view key, bool b) {
        prefix(key);
        m_out << (b ? "true" : "false");
    }
    void field(std::string_view key, double d) {
        prefix(key);
        if (!std::isfinite(d)) {
            m_out << "null";
            return;
        }
        char buf[32];
        // 17 significant digits read back as the same double, e.g. 0.1 prints as
        // 0.10000000000000001.
        std::snprintf(buf, sizeof buf, "%.17g", d);
        m_out << buf;
    }
    // Ends the output with a line feed once the outermost value is closed.
    void finish() { m_out << "\n"; }

private:
    // Inside a container, each value after the first is preceded by a comma. Each value then
    // starts a new line indented two spaces per open level. At the outermost level nothing is
    // added, and an empty key writes no name.
    void prefix(std::string_view key) {
        if (!m_first.empty()) {
            if (!m_first.back()) m_out << ',';
            m_first.back() = false;
            m_out << '\n' << std::string(2 * m_first.size(), ' ');
        }
        if (!key.empty()) {
            string(key);
            m_out << ": ";
        }
    }
    void open(std::string_view key, char bracket) {
        prefix(key);
        m_out << bracket;
        m_first.push_back(true);
    }
    // An empty container closes right after its opening bracket, giving "{}" or "[]". Otherwise
    // the closing bracket goes on its own line at the parent's indentation.
    void close(char bracket) {
        bool empty = m_first.back();
        m_first.pop_back();
        if (!empty) m_out << '\n' << std::string(2 * m_first.size(), ' ');
        m_out << bracket;
    }
    // Only quotes, backslashes and bytes below 0x20 are escaped; bytes from 0x80 up pass through
    // raw, so the text must already be UTF-8.
    void string(std::string_view s) {
        m_out << '"';
        for (unsigned char c : s) {
            if (c == '"' || c == '\\') {
                m_out << '\\' << c;
            } else if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                m_out << buf;
            } else {
                m_out << c;
            }
        }
        m_out << '"';
    }

    std::ostream& m_out;
    std::vector<bool> m_first; // per open container: nothing written in it yet
};

} // namespace memotool
