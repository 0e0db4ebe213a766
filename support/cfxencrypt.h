// SPDX-License-Identifier: MIT
// The one-way text scrambler of the memo lock password, and the runtime pseudo-random generator
// it depends on (reproduced so that results do not depend on the C library at hand).
#pragma once

#include "support/supportlib_export.h"

#include <cstdint>
#include <string>
#include <string_view>

// The Microsoft C runtime's rand(): state = state * 214013 + 2531011 (mod 2^32), each value
// (state >> 16) & 0x7FFF. One generator per object, seeded like srand().
class CfxMsRand {
public:
    explicit CfxMsRand(uint32_t seed) : m_state(seed) {}
    int next() {
        m_state = m_state * 214013u + 2531011u;
        return int((m_state >> 16) & 0x7FFF);
    }

private:
    uint32_t m_state;
};

// Scrambles `key` + `secret` (bytes as the desktop stores them, CP949) into `out`: always 78
// characters, each in 0x30-0x3F or 0x70-0x7F; equal inputs give equal results. Callers compare
// results as strings. Returns true.
SUPPORTLIB_EXPORT bool CfxEncrypt(std::string_view key, std::string_view secret, std::string& out);
