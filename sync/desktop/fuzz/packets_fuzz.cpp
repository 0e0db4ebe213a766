// SPDX-License-Identifier: MIT
// Feeds packets to the reassembly of an incoming memo and converts every complete object into a
// desktop memo. Input: a sequence of packets, each a 16-bit little-endian length and that many
// bytes (a length beyond the input takes what is left). Whatever is accepted must stay within
// the limit, and every memo made must read back as it was written.
#include "memo/memofile.h"
#include "platform/le.h"
#include "platform/replpackets.h"
#include "sync/desktop/memoconvert.h"

#include <cstdlib>

using namespace dm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr uint64_t kLimit = 1u << 20;
    repl::PacketAssembler assembler(kLimit);
    std::string object;
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t length = std::min<size_t>(le::getU16(data + at), size - at - 2);
        const uint8_t* packet = data + at + 2;
        at += 2 + length;
        const repl::PacketAssembler::Step step = assembler.accept(packet, uint32_t(length));
        if (step.action == repl::PacketAssembler::Action::Refuse) {
            object.clear();
            continue;
        }
        if (step.action == repl::PacketAssembler::Action::Start) object.clear();
        object += step.data;
        if (object.size() > kLimit || assembler.received() != object.size()) std::abort();
        if (!step.last) continue;

        const memo::BodyKind kind = assembler.kind() == REPL_PACKET_KIND_DRAWING ? memo::BodyKind::Ink : memo::BodyKind::Text;
        memo::Memo m = sync::desktopDefaults(kind);
        if (sync::applyDeviceFile(object, kind, m) != sync::ConvertStatus::Ok) continue;
        const std::string file = memo::serializeMemo(m);
        memo::ParseOptions options;
        options.expectedKind = kind;
        options.keepStoredOpacity = true;
        memo::Memo back;
        if (!memo::parseMemo(file, options, back).ok() || memo::serializeMemo(back) != file) std::abort();
    }
    return 0;
}
