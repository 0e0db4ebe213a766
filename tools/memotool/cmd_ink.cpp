// SPDX-License-Identifier: MIT
// memotool ink / ink-export: the pictures of ink memos and exported ink files (".ink").
#include "command.h"
#include "jsonout.h"
#include "memoload.h"

#include "memo/ink/inkblock.h"

#include <iostream>

using namespace dm::ink;

namespace {

// Reads a memo or exported ink file and prints its block length and each stroke's width, colour
// and points as JSON.
int printStrokes(const std::vector<std::string>& args) {
    if (args.size() != 1) return memotool::fail("usage: memotool ink FILE");
    std::vector<Stroke> strokes;
    InkFileResult r = readInkFile(args[0], strokes);
    if (!r.ok())
        return memotool::fail(args[0] + (r.status == InkFileStatus::BadFile ? ": bad ink file: " : ": ") + r.problem);
    memotool::JsonOut json(std::cout);
    json.beginObject();
    json.field("blockLength", uint64_t(inkBlockSize(strokes)));
    json.beginArray("strokes");
    for (const Stroke& s : strokes) {
        json.beginObject();
        json.field("width", s.width);
        json.field("colour", s.colour);
        std::string points;
        // Points become space-separated "x,y" pairs, so (1,2) and (3,4) give "1,2 3,4".
        for (const InkPoint& p : s.points)
            points += (points.empty() ? "" : " ") + std::to_string(p.x) + "," + std::to_string(p.y);
        json.field("points", points);
        json.endObject();
    }
    json.endArray();
    json.endObject();
    json.finish();
    return 0;
}

int exportInk(const std::vector<std::string>& args) {
    if (args.size() != 2) return memotool::fail("usage: memotool ink-export MEMO OUT");
    dm::memo::Memo m;
    int exitCode = 0;
    // loadMemo reports its own error and sets the exit code to return.
    if (!memotool::loadMemo(args[0], m, exitCode)) return exitCode;
    if (m.bodyKind != dm::memo::BodyKind::Ink) return memotool::fail(args[0] + ": not an ink memo");
    std::vector<Stroke> strokes;
    InkResult parsed = parseInkBlock(m.body, strokes);
    // The ink block is parsed before anything is written, so a damaged block leaves OUT untouched.
    if (!parsed.ok) return memotool::fail(args[0] + ": bad ink block: " + parsed.problem);
    InkFileResult written = writeInkFile(args[1], strokes);
    return written.ok() ? 0 : memotool::fail(args[1] + ": " + written.problem);
}

} // namespace

REGISTER_COMMAND("ink", "ink FILE           print the strokes of an ink memo or an exported ink file (.ink) as JSON",
                 printStrokes);
REGISTER_COMMAND("ink-export", "ink-export MEMO OUT  write an ink memo's picture as an exported ink file", exportInk);
