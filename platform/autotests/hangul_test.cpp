// SPDX-License-Identifier: MIT
#include "platform/hangul.h"

#include <gtest/gtest.h>

// Each name with the four particles that may follow it: 이/가, 은/는, 을/를, 과/와.
TEST(Hangul, ParticlesFollowHowTheNameEnds) {
    struct Case {
        const char* name;
        bool finalConsonant;
    } cases[] = {
        {"오세영", true},          // final consonant ㅇ
        {"김민", true},            // ㄴ
        {"이영수", false},         // no final consonant
        {"각", true},              // first syllable of the block with a final consonant
        {"가", false},             // first syllable of the block
        {"힣", true},              // last syllable of the block
        {"박민 (영업)", true},     // a bracketed part at the end is skipped
        {"이영수(sales) ", false},
        {"박민 [총무] (본사)", true},
        {"김민A", false},          // the last letter counts, not the last Hangul syllable
        {"'오세영'", true},        // quotes carry no sound
        {"Kim", true},             // 킴
        {"John", true},            // 존
        {"Paul", true},            // 폴
        {"YOUNG", true},           // 영
        {"Smith", false},          // 스미스
        {"Lee", false},
        {"Park", false},           // 파크
        {"수1", true},             // 일
        {"2", false},              // 이
        {"팀3", true},             // 삼
        {"4", false}, {"5", false}, {"6", true}, {"7", true}, {"8", true}, {"9", false},
        {"10", true},              // 십
        {"", false},
        {" ", false},
        {"()", false},
        {"(", false},
        {"ㄱ", false},             // a lone jamo is not a syllable
        {"金", false},             // Hanja
        {"\xff\xfe", false},       // invalid UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dm::hangul::endsInFinalConsonant(c.name), c.finalConsonant);
        EXPECT_EQ(dm::hangul::subjectParticle(c.name), c.finalConsonant ? "이" : "가");
        EXPECT_EQ(dm::hangul::topicParticle(c.name), c.finalConsonant ? "은" : "는");
        EXPECT_EQ(dm::hangul::objectParticle(c.name), c.finalConsonant ? "을" : "를");
        EXPECT_EQ(dm::hangul::withParticle(c.name), c.finalConsonant ? "과" : "와");
    }
}
