// SPDX-License-Identifier: MIT
#include "memo/ink/inkblock.h"

#include "memo/memofile.h"
#include "platform/atomicfile.h"
#include "platform/fileutil.h"
#include "platform/inputfile.h"
#include "platform/le.h"

namespace dm::ink {
namespace {

// Block layout, all little-endian: for each stroke a 12-byte head (width, colour, point count),
// then 8 bytes per point (x, y), and after the last stroke a 4-byte zero width as the terminator.
constexpr size_t kStrokeHeadSize = 12;
constexpr size_t kPointSize = 8;
constexpr size_t kTerminatorSize = 4;

InkResult refuse(std::string problem) {
    return {false, std::move(problem)};
}

// Strokes are numbered from 1 in messages, so index 0 is "stroke 1".
std::string strokeName(size_t index) {
    return "stroke " + std::to_string(index + 1);
}

} // namespace

size_t inkBlockSize(std::span<const Stroke> strokes) {
    // A picture with no strokes has no block at all, not even a terminator. Otherwise, one stroke
    // of three points takes 4 + 12 + 3 × 8 = 40 bytes.
    if (strokes.empty()) return 0;
    size_t size = kTerminatorSize;
    for (const Stroke& s : strokes)
        size += kStrokeHeadSize + kPointSize * s.points.size();
    return size;
}

std::string serializeInkBlock(std::span<const Stroke> strokes) {
    // The buffer is sized up front and filled in place, and p advances by the same head and point
    // sizes that inkBlockSize counts.
    std::string out(inkBlockSize(strokes), '\0');
    auto* p = reinterpret_cast<uint8_t*>(out.data());
    for (const Stroke& s : strokes) {
        le::putI32(p, s.width);
        le::putU32(p + 4, s.colour);
        le::putI32(p + 8, int32_t(s.points.size()));
        p += kStrokeHeadSize;
        for (const InkPoint& pt : s.points) {
            le::putI32(p, pt.x);
            le::putI32(p + 4, pt.y);
            p += kPointSize;
        }
    }
    // The terminator is the zero the string was filled with.
    return out;
}

InkResult parseInkBlock(std::string_view block, std::vector<Stroke>& out) {
    // out is cleared first and again on every refusal, so a failed parse never leaves strokes
    // behind. An empty block is an empty picture.
    out.clear();
    if (block.empty()) return {};
    le::ByteReader r(block);
    for (size_t index = 0;; ++index) {
        int32_t width = 0;
        if (!r.readI32(width)) {
            out.clear();
            // Hitting the end exactly where a width should start means the terminator is missing.
            // A few leftover bytes mean the width itself was cut.
            return refuse(r.atEnd() ? "the block ends without its closing zero"
                                    : "the block ends inside the width of " + strokeName(index));
        }
        // A zero width ends the block, and any bytes after it are ignored.
        if (width == 0) return {};
        Stroke s;
        int32_t count = 0;
        if (width < 0 || !r.readU32(s.colour) || !r.readI32(count) || count < 0 ||
            size_t(count) > r.remaining() / kPointSize) {
            out.clear();
            if (width < 0) return refuse(strokeName(index) + " has width " + std::to_string(width));
            if (count < 0) return refuse(strokeName(index) + " has point count " + std::to_string(count));
            return refuse("the block ends inside " + strokeName(index));
        }
        s.width = width;
        s.points.resize(size_t(count));
        for (InkPoint& pt : s.points) {
            // The count check has already made sure that all count points lie within the block.
            pt.x = le::getI32(r.current());
            pt.y = le::getI32(r.current() + 4);
            r.skip(kPointSize);
        }
        out.push_back(std::move(s));
    }
}

std::string serializeInkFile(std::span<const Stroke> strokes) {
    std::string out(memo::inkMagic());
    le::appendU32(out, uint32_t(inkBlockSize(strokes)));
    out += serializeInkBlock(strokes);
    return out;
}

InkFileResult parseInkFile(std::string_view bytes, std::vector<Stroke>& out) {
    out.clear();
    auto bad = [](std::string problem) { return InkFileResult{InkFileStatus::BadFile, std::move(problem)}; };
    if (bytes.size() < memo::kMagicSize || bytes.substr(0, memo::kMagicSize) != memo::inkMagic())
        return bad("not an ink file (foreign magic)");
    std::string_view rest = bytes.substr(memo::kMagicSize);
    memo::Memo whole;
    std::string_view block;
    // The export form is taken only when the word after the magic equals exactly the number of
    // bytes after that word, for example 40 for a 40-byte block.
    if (rest.size() >= 4 && le::getU32(rest.data()) == rest.size() - 4) {
        block = rest.substr(4);
    } else {
        // An ink memo file shares the magic, but its length word follows the memo's records:
        // taking the first word after the magic as L would read the header as strokes.
        memo::ReadResult r = memo::parseMemo(bytes, {memo::BodyKind::Ink, false, {}}, whole);
        if (!r.ok())
            return bad(rest.size() < 4
                           ? std::string("the length word is missing")
                           : "the length word does not match the file, nor is it an ink memo (" + r.problem + ")");
        block = whole.body;
    }
    InkResult r = parseInkBlock(block, out);
    if (!r.ok) return bad(r.problem);
    return {};
}

InkFileResult readInkFile(const std::filesystem::path& path, std::vector<Stroke>& out) {
    out.clear();
    std::string bytes;
    // Any non-Ok status from readFile, called with kMaxMemoFileSize as its limit, becomes
    // CannotOpen with that status described.
    ReadFileStatus status = readFile(path, bytes, memo::kMaxMemoFileSize);
    if (status != ReadFileStatus::Ok) return {InkFileStatus::CannotOpen, describe(status)};
    return parseInkFile(bytes, out);
}

InkFileResult writeInkFile(const std::filesystem::path& path, std::span<const Stroke> strokes) {
    AtomicFile file(path, FilePermissions::LikeTarget); // a file the user named
    // A read-only target is refused before anything is written. When open was never tried or left
    // no error text, the message says the file is read-only.
    if (isReadOnlyFile(path) || !file.open())
        return {InkFileStatus::CannotCreate, file.error().empty() ? "the file is read-only" : file.error()};
    if (!file.write(serializeInkFile(strokes)) || !file.commit()) return {InkFileStatus::WriteFailed, file.error()};
    return {};
}

} // namespace dm::ink
