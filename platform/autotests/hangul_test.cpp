// SPDX-License-Identifier: MIT
#include "platform/hangul.h"

#include <gtest/gtest.h>

TEST(Hangul, SubjectParticleFollowsTheLastHangulSyllable) {
    struct Case {
        const char* name;
        const char* particle;
    } cases[] = {
        {"김민", "이"},        // final consonant ㄴ
        {"이영수", "가"},      // no final consonant
        {"Smith", "가"},       // no Hangul at all
        {"", "가"},
        {"박민 (sales)", "이"}, // the last Hangul syllable counts, not the last character
        {"수1", "가"},
        {"각", "이"},          // first syllable of the block, with a final consonant
        {"가", "가"},          // first syllable of the block
        {"힣", "이"},          // last syllable of the block
        {"ㄱ", "가"},          // a lone jamo is not a syllable
        {"\xff\xfe", "가"},    // invalid UTF-8
    };
    for (const Case& c : cases) EXPECT_EQ(dm::hangul::subjectParticle(c.name), c.particle) << c.name;
}

TEST(Hangul, WithParticleFollowsTheSameRule) {
    struct Case {
        const char* name;
        const char* particle;
    } cases[] = {
        {"하늘", "과"}, {"바다", "와"}, {"Smith", "와"}, {"", "와"}, {"박민 (sales)", "과"}, {"ㄱ", "와"},
    };
    for (const Case& c : cases) EXPECT_EQ(dm::hangul::withParticle(c.name), c.particle) << c.name;
}
