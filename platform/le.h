// SPDX-License-Identifier: MIT
// Little-endian field coding for every binary record of the product, and a bounds-checked
// reader that never trusts a length it has not seen in the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace dm::le {

inline uint16_t getU16(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return uint16_t(b[0] | (b[1] << 8));
}
inline uint32_t getU32(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}
inline int32_t getI32(const void* p) { return int32_t(getU32(p)); }
inline uint64_t getU64(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return uint64_t(getU32(b)) | (uint64_t(getU32(b + 4)) << 32);
}
inline double getF64(const void* p) {
    uint64_t bits = getU64(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

inline void putU16(void* p, uint16_t v) {
    auto* b = static_cast<uint8_t*>(p);
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
}
inline void putU32(void* p, uint32_t v) {
    auto* b = static_cast<uint8_t*>(p);
    for (int i = 0; i < 4; ++i) b[i] = uint8_t(v >> (8 * i));
}
inline void putI32(void* p, int32_t v) { putU32(p, uint32_t(v)); }
inline void putU64(void* p, uint64_t v) {
    auto* b = static_cast<uint8_t*>(p);
    putU32(b, uint32_t(v));
    putU32(b + 4, uint32_t(v >> 32));
}
inline void putF64(void* p, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    putU64(p, bits);
}

// Appending writers for building records in a std::string.
inline void appendU32(std::string& out, uint32_t v) {
    char b[4];
    putU32(b, v);
    out.append(b, 4);
}
inline void appendU16(std::string& out, uint16_t v) {
    char b[2];
    putU16(b, v);
    out.append(b, 2);
}

// Reads fields from a byte buffer. Every read reports whether the bytes were really there;
// a failed read consumes nothing, so callers can stop at the first short record.
class ByteReader {
public:
    ByteReader(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}
    explicit ByteReader(std::string_view bytes) : ByteReader(bytes.data(), bytes.size()) {}

    size_t position() const { return m_pos; }
    size_t remaining() const { return m_size - m_pos; }
    bool atEnd() const { return m_pos == m_size; }
    const uint8_t* current() const { return m_data + m_pos; }

    bool seek(size_t pos) {
        if (pos > m_size) return false;
        m_pos = pos;
        return true;
    }
    bool skip(size_t n) {
        if (n > remaining()) return false;
        m_pos += n;
        return true;
    }
    bool readU8(uint8_t& v) {
        if (remaining() < 1) return false;
        v = m_data[m_pos++];
        return true;
    }
    bool readU16(uint16_t& v) { return readWith(v, 2, getU16); }
    bool readU32(uint32_t& v) { return readWith(v, 4, getU32); }
    bool readI32(int32_t& v) { return readWith(v, 4, getI32); }
    bool readF64(double& v) { return readWith(v, 8, getF64); }
    // Copies n bytes out; fails without consuming when fewer remain.
    bool readBytes(void* out, size_t n) {
        if (n > remaining()) return false;
        if (n) std::memcpy(out, m_data + m_pos, n);
        m_pos += n;
        return true;
    }
    bool readBytes(std::string& out, size_t n) {
        if (n > remaining()) return false;
        out.assign(reinterpret_cast<const char*>(m_data + m_pos), n);
        m_pos += n;
        return true;
    }

private:
    template <typename T, typename F>
    bool readWith(T& v, size_t n, F get) {
        if (remaining() < n) return false;
        v = T(get(m_data + m_pos));
        m_pos += n;
        return true;
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

} // namespace dm::le
