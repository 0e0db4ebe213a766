// SPDX-License-Identifier: MIT
// The broadcast file and the outbox index.
#include "peer/broadcastfile.h"
#include "peer/outboxqueue.h"

#include "platform/cp949.h"

#include <gtest/gtest.h>

using namespace dm;
using namespace dm::peer;

namespace {
// Test texts are written in UTF-8 and converted to CP949 before the INI parse, so the reader sees
// CP949 bytes.
IniDocument ini(const std::string& utf8) { return IniDocument::parse(cp949::fromUtf8(utf8)); }
} // namespace

// The key "type" and the value "tEXT" are still read as Text, and the spaces around pc-lee are
// trimmed. Only \n and \r become line breaks. \t stays as two characters, and a doubled backslash
// is no escape, so \\n yields a backslash followed by a newline.
TEST(BroadcastFile, TextMemoToTwoDestinations) {
    const auto request = readBroadcastFile(ini("[Destination]\r\nCount=2\r\n1=10.0.0.2\r\n2= pc-lee \r\n"
                                               "[Content]\r\ntype=tEXT\r\nText=안녕\\n하세요\\r\\t\\\\n끝\r\n"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->content, BroadcastRequest::Content::Text);
    EXPECT_EQ(request->text, "안녕\n하세요\r\\t\\\n끝");
    EXPECT_EQ(request->destinations, (std::vector<std::string>{"10.0.0.2", "pc-lee"}));
}

TEST(BroadcastFile, NothingToDo) {
    const char* files[] = {
        "[Destination]\nCount=2\n1=a\n2=b\n[Content]\nType=Html\nText=x\n", // neither File nor Text
        "[Destination]\nCount=0\n1=a\n[Content]\nType=Text\nText=x\n",
        "[Destination]\nCount=-3\n[Content]\nType=Text\nText=x\n",
        "[Content]\nType=Text\nText=x\n",
        "",
    };
    // Each file fails: no File or Text for the type; a zero count even with a key present; a
    // negative count; no Destination section; or an empty file.
    for (const char* f : files) EXPECT_FALSE(readBroadcastFile(ini(f))) << f;
}

// The missing key 2 is skipped without ending the list, so key 3 still counts.
TEST(BroadcastFile, CountIsBelievedOnlyAsFarAsTheKeysGo) {
    const auto request = readBroadcastFile(ini("[Destination]\nCount=2147483647\n1=a\n3=c\n[Content]\nType=File\n"
                                               "File=/tmp/x.rtf\n"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->content, BroadcastRequest::Content::File);
    EXPECT_EQ(request->file, "/tmp/x.rtf");
    // Three keys in the section (Count among them): 1 to 3 are looked at, 2 is missing.
    EXPECT_EQ(request->destinations, (std::vector<std::string>{"a", "c"}));
}

TEST(BroadcastFile, TextIsCutAt1023BytesBeforeTheEscapes) {
    // In CP949 the Hangul syllable takes 2 bytes, so 1021 + 2 = 1023 bytes fit. The \n escape
    // begins at byte 1024, is cut off before unescaping, and never becomes a newline.
    const std::string text = std::string(1021, 'x') + "가\\n";
    const auto request = readBroadcastFile(ini("[Destination]\nCount=1\n1=a\n[Content]\nType=Text\nText=" + text + "\n"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->text, std::string(1021, 'x') + "가"); // 1021 + 2 bytes; the escape is past the end

    // 1022 + 2 = 1024 bytes: a cut at 1023 would fall inside the syllable, so the whole character
    // is dropped instead.
    const std::string split = std::string(1022, 'x') + "가";
    const auto cut = readBroadcastFile(ini("[Destination]\nCount=1\n1=a\n[Content]\nType=Text\nText=" + split + "\n"));
    EXPECT_EQ(cut->text, std::string(1022, 'x')); // never half a character
}

TEST(OutboxQueue, RoundTripAndNeverTwiceToOneAddress) {
    OutboxQueue queue;
    const Guid id = Guid::create();
    const std::string file = outboxFileName(id);
    ASSERT_TRUE(isOutboxFileName(file));
    const RunRecipient kim{"10.0.0.2", "kim", cp949::fromUtf8("김철수")};
    const RunRecipient lee{"10.0.0.3", "lee", cp949::fromUtf8("이영희")};
    // add returns the number of recipients newly queued: kim, lee, kim gives 2, since the repeated
    // kim is skipped. A second add of lee for the same id adds nothing.
    EXPECT_EQ(queue.add(id, file, {kim, lee, kim}, 1000), 2u);
    EXPECT_EQ(queue.add(id, file, {lee}, 2000), 0u);
    queue.markTried(id, "10.0.0.2", 1100);
    queue.markDelivered(id, "10.0.0.2");

    // The entry survives serialize and parse unchanged, including the tried count, the delivered
    // flag and the CP949 names.
    const OutboxQueue back = OutboxQueue::parse(IniDocument::parse(queue.toIni().serialize()));
    ASSERT_EQ(back.entries().size(), 1u);
    EXPECT_EQ(back.entries()[0], queue.entries()[0]);
    const OutboxEntry& e = back.entries()[0];
    EXPECT_EQ(e.queued, 1000);
    EXPECT_TRUE(e.recipients[0].delivered);
    EXPECT_EQ(e.recipients[0].tries, 1);
    EXPECT_EQ(e.recipients[1].who, lee);

    OutboxQueue q = back;
    // takeDone returns nothing while lee is undelivered. Once both are delivered, the entry is
    // taken out and the queue is empty.
    EXPECT_TRUE(q.takeDone().empty());
    q.markDelivered(id, "10.0.0.3");
    EXPECT_EQ(q.takeDone().size(), 1u);
    EXPECT_TRUE(q.empty());
}

TEST(OutboxQueue, ExpiredMemosAreTakenOut) {
    OutboxQueue queue;
    const Guid old = Guid::create(), recent = Guid::create();
    queue.add(old, outboxFileName(old), {{"a", "", ""}}, 100);
    queue.add(recent, outboxFileName(recent), {{"b", "", ""}}, 900);
    // With 1000 and 500, the memo queued at 100 is taken and the one queued at 900 stays. That
    // fits ages of 900 and 100 measured against a limit of 500.
    const std::vector<OutboxEntry> expired = queue.takeExpired(1000, 500);
    ASSERT_EQ(expired.size(), 1u);
    EXPECT_EQ(expired[0].id, old);
    EXPECT_EQ(queue.entries().size(), 1u);
}

TEST(OutboxQueue, BadSectionsAreDropped) {
    const Guid id = Guid::create();
    const std::string good = "[" + id.toString() + "]\nFile=" + outboxFileName(id) + "\nRecipients=1\nAddress1=a\n";
    // The three sections before the good one fail in turn: a name that is not a guid; a File that
    // is a path rather than an outbox file name; and a recipient count of 99999999999, above what
    // 32 bits hold.
    const std::string text = "[not a guid]\nFile=OB00000000000000000000000000000000.DRD\nRecipients=1\nAddress1=a\n"
                             "[{11111111-2222-3333-4444-555555555555}]\nFile=../../etc/passwd\nRecipients=1\nAddress1=a\n"
                             "[{11111111-2222-3333-4444-666666666666}]\nFile=OB11111111222233334444666666666666.DRD\n"
                             "Recipients=99999999999\n" +
                             good;
    const OutboxQueue queue = OutboxQueue::parse(IniDocument::parse(text));
    ASSERT_EQ(queue.entries().size(), 1u); // the one with a memo file name and a recipient
    EXPECT_EQ(queue.entries()[0].id, id);
    // A slash among the hex digits makes the name no outbox file name.
    EXPECT_FALSE(isOutboxFileName("OB0000000000000000000000000000000/.DRD"));
}
