// SPDX-License-Identifier: MIT
// memotool filter: runs an image-filter plug-in on a BMP picture through the filter host.
#include "command.h"

#include <charconv>
#include <iostream>
#include <vector>

#include "filters/host/filterhost.h"
#include "platform/inputfile.h"
#include "platform/fileutil.h"
#include "shell/settings/backgroundlist.h"

namespace {

constexpr const char* kUsage = "usage: memotool filter [--folder DIR] NAME IN.bmp OUT.bmp [PARAMS...]";

// Accepts only text that from_chars consumes entirely, without overflow. For example, "12" gives
// 12, while "12a", "3000000000" and "" are refused.
bool parseInt(const std::string& text, int32_t& value) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && p == end && !text.empty();
}

// Lets unique_ptr free the picture through VLDestroyDIB on every return path.
struct DibDeleter {
    void operator()(VLDib* d) const { VLDestroyDIB(d); }
};

int runFilter(const std::vector<std::string>& args) {
    std::filesystem::path folder = dm::resolveAppHome({}) / dm::settings::kFilterFolder;
    size_t i = 0;
    // --folder is recognised only as the first argument; anywhere else it is taken as NAME or as a
    // parameter.
    if (i + 1 < args.size() && args[i] == "--folder") {
        folder = args[i + 1];
        i += 2;
    }
    if (args.size() < i + 3) return memotool::fail(kUsage);
    const std::string& name = args[i];
    const std::string& input = args[i + 1];
    const std::string& output = args[i + 2];
    // The parameter block: the integers in order, each a signed 32-bit value (the "BrCo" filter
    // takes brightness and contrast).
    std::vector<int32_t> params;
    // Each remaining argument must parse, so "1 x" fails on "x" before the plug-ins are loaded.
    for (size_t k = i + 3; k < args.size(); ++k) {
        int32_t value;
        if (!parseInt(args[k], value)) return memotool::fail("not a 32-bit integer: " + args[k]);
        params.push_back(value);
    }

    CVelImageFilter host(folder.c_str());
    int index = -1;
    std::string listed;
    // Scans every filter both to find the first one with a matching name and to list all names for
    // the error message; a filter with no name is listed as "?".
    for (int k = 0; k < host.GetFilterCount(); ++k) {
        const char* filterName = host.GetFilterName(k);
        if (filterName && name == filterName && index < 0) index = k;
        listed += std::string(listed.empty() ? "" : ", ") + (filterName ? filterName : "?");
    }
    if (index < 0)
        return memotool::fail("no filter named " + name + " in " + folder.string() +
                              (listed.empty() ? " (no plug-ins there)" : " (there: " + listed + ")"));

    std::string bytes;
    if (const dm::ReadFileStatus status = dm::readFile(input, bytes); status != dm::ReadFileStatus::Ok)
        return memotool::fail(input + ": " + dm::describe(status));
    dm::vl::BmpRead read = dm::vl::readBmp({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    // The picture is owned at once, so the early returns below free it.
    std::unique_ptr<VLDib, DibDeleter> image(read.image);
    if (!image) return memotool::fail(input + ": " + dm::vl::bmpStatusText(read.status));
    // The host decides whether the picture fits; the message reports its bit depth against the 24
    // bits filters take.
    if (!host.CanApplyFilter(image.get()))
        return memotool::fail(input + " has " + std::to_string(VLGetBitCount(image.get())) +
                              " bits per pixel; filters take 24-bit pictures");
    // The filter changes the picture in place. An empty parameter list passes null rather than an
    // empty vector's data pointer.
    if (!host.ApplyFilter(index, image.get(), params.empty() ? nullptr : params.data(), nullptr))
        return memotool::fail(name + " refused " + input);
    // The filtered picture is written to OUT.bmp.
    if (!VLSaveToFile(image.get(), output.c_str())) return memotool::fail("cannot write " + output);
    return 0;
}

} // namespace

REGISTER_COMMAND("filter", "filter [--folder DIR] NAME IN.bmp OUT.bmp [INT...]  run a filter plug-in on a BMP",
                 runFilter);
