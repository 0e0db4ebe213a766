// SPDX-License-Identifier: MIT
// Registry helpers of the support library: typed reads and writes of one key's values, the
// default memo font as one value per LOGFONT field, and colours. A key is a view on a hive held
// in memory (load it once, read many values; change it inside dm::reg::Store::update so that a
// whole batch of values costs one locked write).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry.h"
#include "support/supportlib_export.h"

// One open registry key: a hive in memory and a key path inside it. The hive must outlive it.
class SUPPORTLIB_EXPORT CfxRegKey {
public:
    CfxRegKey(dm::reg::HiveData& hive, std::string path) : m_hive(&hive), m_path(std::move(path)) {}

    const std::string& path() const { return m_path; }
    bool exists() const { return m_hive->findKey(m_path) != nullptr; }
    CfxRegKey subKey(std::string_view name) const { return CfxRegKey(*m_hive, m_path + "\\" + std::string(name)); }
    // Creates the key (and its parents) when missing.
    void create() { m_hive->ensureKey(m_path); }

    // True when the value exists with that type; otherwise `out` is left as it was.
    bool readString(std::string_view name, std::string& out) const;
    bool readDword(std::string_view name, uint32_t& out) const;

    dm::reg::HiveData& hive() const { return *m_hive; }

private:
    dm::reg::HiveData* m_hive;
    std::string m_path;
};

// The LOGFONT fields as the registry keeps them. Byte-sized fields are stored as full DWORDs.
struct CfxLogFont {
    int32_t height = -12;
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 400;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 129; // Hangul
    uint8_t outPrecision = 3;
    uint8_t clipPrecision = 2;
    uint8_t quality = 1;
    uint8_t pitchAndFamily = 50;
    std::string faceName = "굴림"; // UTF-8; at most 31 CP949 bytes, as the fixed face field holds

    bool operator==(const CfxLogFont&) const = default;
};

// Writes a text value (REG_SZ) / a number (REG_DWORD). False only for a null key.
SUPPORTLIB_EXPORT bool CfxRegWrite(CfxRegKey* key, std::string_view name, std::string_view text);
inline bool CfxRegWrite(CfxRegKey* key, std::string_view name, const char* text) {
    return CfxRegWrite(key, name, std::string_view(text));
}
SUPPORTLIB_EXPORT bool CfxRegWrite(CfxRegKey* key, std::string_view name, uint32_t value);
inline bool CfxRegWrite(CfxRegKey* key, std::string_view name, int value) { return CfxRegWrite(key, name, uint32_t(value)); }
inline bool CfxRegWrite(CfxRegKey* key, std::string_view name, long value) { return CfxRegWrite(key, name, uint32_t(value)); }

// The font values ("Height", "Width", ..., "FaceName"). Each absent or mistyped value keeps the
// LOGFONT default above; a null key gives all defaults. Always succeeds.
SUPPORTLIB_EXPORT bool CfxRegRead(const CfxRegKey* key, CfxLogFont& font);
SUPPORTLIB_EXPORT bool CfxRegWrite(CfxRegKey* key, const CfxLogFont& font);

// A 4-byte colour (REG_DWORD, or a 4-byte binary value read little-endian); absent, mistyped or
// a null key gives `defaultColour`. Returns true when the stored value was used.
SUPPORTLIB_EXPORT bool CfxRegReadColor(const CfxRegKey* key, std::string_view name, uint32_t& colour, uint32_t defaultColour);
SUPPORTLIB_EXPORT bool CfxRegWriteColor(CfxRegKey* key, std::string_view name, uint32_t colour);
