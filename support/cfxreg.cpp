// SPDX-License-Identifier: MIT
#include "support/cfxreg.h"

#include "platform/cp949.h"

using dm::reg::Type;
using dm::reg::Value;

// A value of another type reads as absent, so the caller keeps its default.
bool CfxRegKey::readString(std::string_view name, std::string& out) const {
    const Value* v = m_hive->findValue(m_path, name);
    if (!v || v->type != Type::String) return false;
    out = v->data;
    return true;
}

bool CfxRegKey::readDword(std::string_view name, uint32_t& out) const {
    const Value* v = m_hive->findValue(m_path, name);
    if (!v || v->type != Type::Dword) return false;
    out = v->dword;
    return true;
}

bool CfxRegWrite(CfxRegKey* key, std::string_view name, std::string_view text) {
    if (!key) return false;
    key->hive().setValue(key->path(), Value{std::string(name), Type::String, std::string(text), 0});
    return true;
}

// Negative fields are stored as their two's-complement pattern, so a height of -16 becomes
// 0xFFFFFFF0 and casts back to -16 on reading.
bool CfxRegWrite(CfxRegKey* key, std::string_view name, uint32_t value) {
    if (!key) return false;
    key->hive().setValue(key->path(), Value{std::string(name), Type::Dword, {}, value});
    return true;
}

namespace {

// Every numeric LOGFONT field with its value name, so reading and writing cannot drift apart.
template <typename Font, typename Visit>
void forEachNumber(Font& f, Visit visit) {
    // Called with a const font for writing and a mutable one for reading, so the same thirteen
    // names serve both directions.
    visit("Height", f.height);
    visit("Width", f.width);
    visit("Escapement", f.escapement);
    visit("Orientation", f.orientation);
    visit("Weight", f.weight);
    visit("Italic", f.italic);
    visit("Underline", f.underline);
    visit("StrikeOut", f.strikeOut);
    visit("CharSet", f.charSet);
    visit("OutPrecision", f.outPrecision);
    visit("ClipPrecision", f.clipPrecision);
    visit("Quality", f.quality);
    visit("PitchAndFamily", f.pitchAndFamily);
}

constexpr size_t kFaceBytes = 32; // the fixed face-name field, NUL included

} // namespace

bool CfxRegRead(const CfxRegKey* key, CfxLogFont& font) {
    // The reset makes missing values fall back to the defaults and gives a null key a full default
    // font.
    font = CfxLogFont{};
    if (!key) return true;
    forEachNumber(font, [&](const char* name, auto& field) {
        uint32_t v;
        // The DWORD is cast to the field's own type, so a narrower field keeps only its low bits.
        if (key->readDword(name, v)) field = static_cast<std::remove_reference_t<decltype(field)>>(v);
    });
    std::string face;
    if (key->readString("FaceName", face))
        font.faceName = dm::cp949::toUtf8(dm::cp949::truncate(dm::cp949::fromUtf8(face), kFaceBytes - 1));
    return true;
}

bool CfxRegWrite(CfxRegKey* key, const CfxLogFont& font) {
    if (!key) return false;
    key->create();
    // Every field is written, defaults included, each widened to a DWORD.
    forEachNumber(font, [&](const char* name, const auto& field) { CfxRegWrite(key, name, uint32_t(field)); });
    return CfxRegWrite(key, "FaceName", std::string_view(font.faceName));
}

bool CfxRegReadColor(const CfxRegKey* key, std::string_view name, uint32_t& colour, uint32_t defaultColour) {
    colour = defaultColour;
    if (!key) return false;
    const Value* v = key->hive().findValue(key->path(), name);
    if (!v) return false;
    if (v->type == Type::Dword) {
        colour = v->dword;
        return true;
    }
    if (v->type == Type::Binary && v->data.size() == 4) {
        const auto* b = reinterpret_cast<const unsigned char*>(v->data.data());
        // Four binary bytes are little-endian: 33 22 11 00 gives 0x00112233.
        colour = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }
    // Any other type or size returns false with the default already in place.
    return false;
}

// Colours are written as DWORDs, the first form CfxRegReadColor accepts.
bool CfxRegWriteColor(CfxRegKey* key, std::string_view name, uint32_t colour) { return CfxRegWrite(key, name, colour); }
