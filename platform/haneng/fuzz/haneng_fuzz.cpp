// SPDX-License-Identifier: MIT
// Any text converts without harm and leaves no Hangul behind on the way to Latin; keys typed in Latin mode come back unchanged after a trip
// through Hangul (the layout's small letters and the shifted Q W E R T O P are what the Hangul
// side gives back).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/haneng/haneng.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dm::haneng;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    (void)convertAutoUtf8(input);

    std::u16string wide;
    for (size_t i = 0; i + 1 < size; i += 2) wide += char16_t(data[i] | data[i + 1] << 8);
    const std::u16string latin = hangulToLatin(wide);
    if (hangulToLatin(latin) != latin) std::abort(); // no Hangul is left over

    static constexpr std::u16string_view kKeys = u"abcdefghijklmnopqrstuvwxyzQWERTOP ";
    std::u16string keys;
    for (uint8_t b : input) keys += kKeys[b % kKeys.size()];
    if (hangulToLatin(latinToHangul(keys)) != keys) std::abort();
    return 0;
}
