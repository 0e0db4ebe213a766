// SPDX-License-Identifier: MIT
// memotool text / export / import: a text memo's body as plain text, and the body exported to
// or imported from ".txt" (CP949) and ".rtf"/".doc" files.
#include "command.h"
#include "memoload.h"

#include "memo/memostore.h"
#include "platform/atomicfile.h"
#include "platform/cp949.h"
#include "platform/richtext/memobody.h"
#include "platform/richtext/plaintext.h"
#include "platform/richtext/rtfreader.h"
#include "platform/richtext/rtfwriter.h"

#include <iostream>

using namespace dm::memo;
using namespace dm::richtext;

namespace {

// Reads a text memo, or explains on stderr why not.
bool loadTextMemo(const std::string& path, Memo& memo, int& exitCode) {
    if (!memotool::loadMemo(path, memo, exitCode)) return false;
    if (memo.bodyKind != BodyKind::Text) {
        exitCode = memotool::fail(path + ": an ink memo has no text");
        return false;
    }
    return true;
}

int text(const std::vector<std::string>& args) {
    if (args.size() != 1) return memotool::fail("usage: memotool text FILE");
    Memo m;
    int exitCode = 0;
    if (!loadTextMemo(args[0], m, exitCode)) return exitCode;
    MemoBodyRead body = readMemoBody(m.body);
    if (body.rtfStatus == RtfStatus::Damaged)
        std::cerr << "memotool: " << args[0] << ": damaged rich text, read what was there\n";
    std::u16string plain = body.document.plainText();
    for (char16_t& c : plain)
        if (c == kLineSeparator) c = u'\n';
    std::cout << dm::cp949::utf16ToUtf8(plain) << "\n";
    return std::cout ? 0 : 1;
}

int exportBody(const std::vector<std::string>& args) {
    if (args.size() != 2) return memotool::fail("usage: memotool export FILE OUT");
    Memo m;
    int exitCode = 0;
    if (!loadTextMemo(args[0], m, exitCode)) return exitCode;
    MemoBodyRead body = readMemoBody(m.body);
    std::string out;
    if (bodyFormatForPath(args[1]) == BodyFormat::PlainText)
        out = writePlainText(body.document);
    else if (body.format == MemoBodyFormat::Rtf) // the rich text as it is stored, from its "{\rtf"
        out = m.body.substr(m.body.find("{\\rtf"));
    else // text from another writer, or no body at all
        out = writeRtf(body.document);
    // OUT is the user's file: written through a link, never over a device or FIFO.
    std::string error;
    if (!dm::writeFileAtomically(args[1], out, &error, dm::FilePermissions::LikeTarget))
        return memotool::fail(args[1] + ": " + error);
    return 0;
}

int importBody(const std::vector<std::string>& args) {
    if (args.size() != 2) return memotool::fail("usage: memotool import FILE IN");
    std::string in;
    if (dm::ReadFileStatus read = dm::readFile(args[1], in); read != dm::ReadFileStatus::Ok)
        return memotool::fail(args[1] + ": " + dm::describe(read));
    RichDocument doc;
    if (bodyFormatForPath(args[1]) == BodyFormat::Rtf) {
        RtfReadResult r = readRtf(in);
        if (r.status == RtfStatus::NotRtf) return memotool::fail(args[1] + ": not an RTF file");
        doc = std::move(r.document);
    } else {
        doc = readPlainText(in);
    }
    Memo probe;
    int exitCode = 0;
    if (!loadTextMemo(args[0], probe, exitCode)) return exitCode;

    // The memo takes the new body as the editor would stream it out, and is saved by the store.
    std::filesystem::path path(args[0]);
    MemoStore store(path.parent_path());
    OpenMemo memo(BodyKind::Text);
    if (!store.readMemo(memo, path, false)) return memotool::fail(args[0] + ": cannot read the memo");
    memo.memo().body = writeRtf(doc);
    memo.memo().header.changed = 1;
    memo.setModified(true);
    if (!store.saveMemo(memo)) return memotool::fail(args[0] + ": cannot save the memo");
    return 0;
}

} // namespace

REGISTER_COMMAND("text", "text FILE          print a text memo's body as UTF-8 text", text);
REGISTER_COMMAND("export", "export FILE OUT    write a memo's body to OUT: .rtf/.doc as RTF, else CP949 text", exportBody);
REGISTER_COMMAND("import", "import FILE IN     replace a memo's body with IN (.rtf/.doc as RTF, else CP949 text) and save it", importBody);
