// SPDX-License-Identifier: MIT
#include "directory/addressbook/recordformat.h"

#include "platform/cp949.h"
#include "platform/le.h"

#include <gtest/gtest.h>

using namespace dm::abook;

namespace {

// Builds a byte string from integers, each cut to a char, so byte tables can be written as
// numbers.
std::string bytes(std::initializer_list<int> list) {
    std::string out;
    for (int b : list) out.push_back(char(b));
    return out;
}

// The names are converted to CP949 so that encoding and reading handle multi-byte text, including
// in a person's group list.
const PersonRecord kKim{dm::cp949::fromUtf8("김철수"), "kim", "kim@example.com", "10.0.0.7",
                        {dm::cp949::fromUtf8("영업부"), "golf"}};
const GroupRecord kSales{dm::cp949::fromUtf8("영업부"), dm::cp949::fromUtf8("2층")};

} // namespace

TEST(RecordFormat, StringFieldsAreScrambledFromTheSeedEachTime) {
    // Empty text: length 1 and one scrambled NUL; "ab": k = 6B^61 = 0A, 0A^62 = 68, 68^00 = 68.
    std::string out = encodeRecords({GroupRecord{"", "ab"}});
    EXPECT_EQ(out, bytes({1, 1, 0, 0, 0, 0x6B, 3, 0, 0, 0, 0x0A, 0x68, 0x68}));

    // Scrambling every byte value and unscrambling it again gives the input back, so the transform
    // loses nothing for any of the 256 values.
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(char(i));
    EXPECT_EQ(unscramble(scramble(all)), all);
}

// The DirectoryPersonRecord is accepted only by the Directory set, so this round trip reads with
// that set and must end at EndOfData.
TEST(RecordFormat, EveryKindReadsBackAsWritten) {
    DirectoryPersonRecord lee{"lee", dm::cp949::fromUtf8("이영희[과장](A)"), "host.example", "", 1,
                              dm::cp949::fromUtf8("외근 중"), -2, "2026-12-01"};
    std::vector<Record> records{kSales, kKim, lee, PersonRecord{"x", "y", "", "1.2.3.4", {}}};
    ReadResult r = readRecords(encodeRecords(records), RecordSet::Directory);
    EXPECT_EQ(r.stop, ReadStop::EndOfData);
    EXPECT_EQ(r.records, records);
}

// Each case places a bad tail after a good group and person. Reading must stop at the start of the
// tail, give the matching reason, and keep both earlier records.
TEST(RecordFormat, ReadingStopsAndKeepsWhatCameBefore) {
    const std::string group = encodeRecords({kSales});
    const std::string person = encodeRecords({kKim});
    std::string tooLong = bytes({1, 0xFF, 0xFF, 0xFF, 0xFF});
    // A group whose first string claims 1025 bytes, while the next test shows 1023 characters plus
    // their NUL being accepted.
    std::string longest;
    longest.push_back(1);
    dm::le::appendU32(longest, 1025);
    longest += std::string(1025, 'a');
    // A person whose four strings are empty and whose list claims two billion entries.
    std::string hugeList = bytes({2});
    for (int i = 0; i < 4; ++i) {
        dm::le::appendU32(hugeList, 1);
        hugeList.push_back(char(0x6B));
    }
    dm::le::appendU32(hugeList, 2000000000u);
    dm::le::appendU32(hugeList, 1);
    hugeList.push_back(char(0x6B));
    // A kind-3 record with four empty strings, followed by a number field whose length is 5, which
    // the reader refuses.
    std::string badNumber = bytes({3});
    for (int i = 0; i < 4; ++i) {
        dm::le::appendU32(badNumber, 1);
        badNumber.push_back(char(0x6B));
    }
    dm::le::appendU32(badNumber, 5);
    dm::le::appendU32(badNumber, 0);

    struct Case {
        const char* what;
        std::string tail;
        RecordSet set;
        ReadStop stop;
    } cases[] = {
        {"clean end", "", RecordSet::Book, ReadStop::EndOfData},
        {"kind byte 0, then more", bytes({0}) + group, RecordSet::Book, ReadStop::KindZero},
        {"directory person for the book reader", encodeRecords({DirectoryPersonRecord{}}), RecordSet::Book,
         ReadStop::UnknownKind},
        {"kind 4", bytes({4}) + group, RecordSet::Directory, ReadStop::UnknownKind},
        {"length 0xFFFFFFFF", tooLong, RecordSet::Book, ReadStop::StringTooLong},
        {"length 1025", longest, RecordSet::Book, ReadStop::StringTooLong},
        {"list count of two billion", hugeList, RecordSet::Book, ReadStop::Truncated},
        {"number length 5", badNumber, RecordSet::Directory, ReadStop::BadNumberField},
    };
    for (const Case& c : cases) {
        ReadResult r = readRecords(group + person + c.tail, c.set);
        EXPECT_EQ(r.stop, c.stop) << c.what;
        EXPECT_EQ(r.stopOffset, group.size() + person.size()) << c.what;
        ASSERT_EQ(r.records.size(), 2u) << c.what;
        EXPECT_EQ(std::get<PersonRecord>(r.records[1]), kKim) << c.what;
    }
}

// Every cut from 1 to one byte short of the full person gives Truncated. The partial person is
// dropped, and the group before it is kept.
TEST(RecordFormat, ARecordCutAnywhereEndsTheReadingBeforeIt) {
    const std::string group = encodeRecords({kSales});
    const std::string person = encodeRecords({kKim});
    for (size_t cut = 1; cut < person.size(); ++cut) {
        ReadResult r = readRecords(group + person.substr(0, cut), RecordSet::Book);
        EXPECT_EQ(r.stop, ReadStop::Truncated) << cut;
        ASSERT_EQ(r.records.size(), 1u) << cut;
        EXPECT_EQ(r.stopOffset, group.size());
    }
}

// 1023 plain bytes come back whole. 600 two-byte characters (1200 bytes) come back as 1022 bytes,
// because cutting at 1023 would split the 512th character.
TEST(RecordFormat, TheLongestStringIsKeptAndLongerTextsAreCutOnACharacterBoundary) {
    std::string exact(1023, 'x');
    std::string hangul;
    for (int i = 0; i < 600; ++i) hangul += dm::cp949::fromUtf8("가");
    ReadResult r = readRecords(encodeRecords({GroupRecord{exact, hangul}}), RecordSet::Book);
    ASSERT_EQ(r.records.size(), 1u);
    const auto& g = std::get<GroupRecord>(r.records[0]);
    EXPECT_EQ(g.name, exact);
    EXPECT_EQ(g.description.size(), 1022u); // 511 whole characters
    EXPECT_EQ(g.description, hangul.substr(0, 1022));
}

// The first field's 2 bytes have no terminator and are kept whole; the second field's 4 bytes stop
// at the embedded NUL, which drops "yz".
TEST(RecordFormat, AForeignStringWithoutItsNulOrWithAnEarlyNulEndsAtTheNul) {
    std::string foreign = bytes({1});
    dm::le::appendU32(foreign, 2);
    foreign += scramble("ab");
    dm::le::appendU32(foreign, 4);
    foreign += scramble(std::string("x\0yz", 4));
    ReadResult r = readRecords(foreign, RecordSet::Book);
    ASSERT_EQ(r.records.size(), 1u);
    EXPECT_EQ(std::get<GroupRecord>(r.records[0]), (GroupRecord{"ab", "x"}));
}
