// SPDX-License-Identifier: MIT
// Feeds arbitrary text and queries to the memo search: "wider\0narrower\0text" (UTF-8). Checks
// that a query that grew from another never finds a text the shorter one missed, which is what
// lets the search look only at the previous hits while one types.
#include "memo/search.h"
#include "platform/cp949.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dm::memo;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const size_t first = bytes.find('\0');
    const size_t second = first == std::string_view::npos ? first : bytes.find('\0', first + 1);
    if (second == std::string_view::npos) return 0;
    const SearchQuery wider(bytes.substr(0, first)), narrower(bytes.substr(first + 1, second - first - 1));
    const std::u16string text = foldForSearch(dm::cp949::utf8ToUtf16(bytes.substr(second + 1)));
    if (narrower.narrows(wider) && narrower.matches(text) && !wider.matches(text)) std::abort();
    return 0;
}
