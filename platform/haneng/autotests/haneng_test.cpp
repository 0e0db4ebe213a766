// SPDX-License-Identifier: MIT
#include "platform/haneng/haneng.h"

#include "platform/cp949.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dm::haneng::Direction;

std::string toLatin(const std::string& hangul) { return dm::haneng::convertUtf8(hangul, Direction::ToLatin); }
std::string toHangul(const std::string& latin) { return dm::haneng::convertUtf8(latin, Direction::ToHangul); }

// The keys that type a syllable, worked out from the syllable block's arithmetic and the layout's
// key tables, independently of the converter's jamo composition.
std::string keysBySyllableArithmetic(const std::string& word) {
    static const char* const initials[19] = {"r", "R", "s", "e", "E", "f", "a", "q", "Q", "t",
                                             "T", "d", "w", "W", "c", "z", "x", "v", "g"};
    static const char* const vowels[21] = {"k", "o", "i", "O", "j", "p", "u", "P", "h", "hk", "ho",
                                           "hl", "y", "n", "nj", "np", "nl", "b", "m", "ml", "l"};
    static const char* const finals[28] = {"",   "r",  "R",  "rt", "s",  "sw", "sg", "e", "f", "fr",
                                           "fa", "fq", "ft", "fx", "fv", "fg", "a",  "q", "qt", "t",
                                           "T",  "d",  "w",  "c",  "z",  "x",  "v",  "g"};
    std::string keys;
    for (char16_t c : dm::cp949::utf8ToUtf16(word)) {
        if (c < 0xAC00 || c > 0xD7A3) {
            ADD_FAILURE() << word << " holds more than syllables";
            continue;
        }
        const int s = c - 0xAC00;
        keys += initials[s / 588];
        keys += vowels[s / 28 % 21];
        keys += finals[s % 28];
    }
    return keys;
}

// Common words of office Korean, chosen to reach double consonants (ㄲ ㄸ ㅃ ㅆ ㅉ), every
// compound vowel (ㅘ ㅙ ㅚ ㅝ ㅞ ㅟ ㅢ) and every compound final (ㄳ ㄵ ㄶ ㄺ ㄻ ㄼ ㄽ ㄾ ㄿ ㅀ ㅄ).
const std::vector<std::string> kWords = {
    "사람", "시간", "일", "말", "때", "년", "생각", "집", "문제", "사회", "나라", "세계", "경우", "여자", "남자",
    "아이", "학생", "선생님", "친구", "회사", "학교", "가족", "부모", "어머니", "아버지", "형", "누나", "언니",
    "오빠", "동생", "할머니", "할아버지", "아들", "딸", "남편", "아내", "사랑", "마음", "눈", "손", "발", "머리",
    "얼굴", "입", "코", "귀", "몸", "목", "어깨", "다리", "배", "물", "불", "바람", "하늘", "땅", "바다", "산",
    "강", "나무", "꽃", "풀", "돌", "길", "문", "창문", "방", "책", "책상", "의자", "컴퓨터", "전화", "휴대폰",
    "텔레비전", "신문", "잡지", "편지", "사진", "그림", "음악", "노래", "영화", "운동", "축구", "야구", "수영",
    "여행", "공항", "비행기", "기차", "자동차", "버스", "지하철", "택시", "자전거", "병원", "의사", "간호사",
    "약", "은행", "돈", "시장", "가게", "식당", "음식", "밥", "빵", "떡", "국", "김치", "고기", "닭고기",
    "돼지고기", "소고기", "생선", "과일", "사과", "배추", "우유", "커피", "차", "술", "맥주", "물건", "옷",
    "신발", "모자", "가방", "시계", "안경", "우산", "아침", "점심", "저녁", "오늘", "내일", "어제", "주말",
    "월요일", "화요일", "수요일", "목요일", "금요일", "토요일", "일요일", "봄", "여름", "가을", "겨울", "날씨",
    "비", "눈사람", "구름", "햇빛", "달", "별", "회의", "보고서", "계획", "예정", "일정", "약속", "연락", "메모",
    "메일", "주소", "번호", "이름", "부서", "팀장", "과장", "부장", "사장", "직원", "동료", "손님", "고객",
    "업무", "출장", "휴가", "퇴근", "출근", "월급", "회식", "결재", "서류", "자료", "파일", "프로그램",
    "인터넷", "네트워크", "서버", "비밀번호", "확인", "취소", "저장", "삭제", "설정", "안녕하세요", "감사합니다",
    "고맙습니다", "죄송합니다", "미안합니다", "괜찮아요", "반갑습니다", "수고하셨습니다", "안녕히", "주세요",
    "네", "아니요", "좋아요", "싫어요", "많이", "조금", "아주", "정말", "진짜", "너무", "빨리", "천천히", "같이",
    "함께", "혼자", "다시", "벌써", "아직", "먼저", "나중에", "지금", "항상", "가끔", "자주", "없다", "있다",
    "앉다", "읽다", "많다", "괜찮다", "넓다", "짧다", "밝다", "맑다", "젊다", "삶", "닭", "값", "몫", "흙",
    "여덟", "싫다", "잃다", "끓다", "핥다", "읊다", "옮기다", "굶다", "외국", "왜", "웨이터", "위", "의견", "원",
    "궤도", "쇠", "뇌", "회", "괴물", "꽤", "꿈", "꿩", "뛰다", "쓰다", "씨", "찌개", "짜다", "빠르다",
    "뻐꾸기", "따뜻하다", "떠나다", "까치", "꺼내다", "싸우다", "쌀", "얘기", "예", "계산", "혜택", "세상",
    "개", "내", "대학교", "대한민국", "서울", "부산", "대구", "인천", "광주", "대전", "울산", "제주도", "한국어",
    "한글", "영어", "일본어", "중국어", "공부", "숙제", "시험", "질문", "대답", "문장", "단어", "뜻", "글자",
    "키보드", "마우스", "화면", "모니터", "프린터", "종이", "연필", "볼펜", "지우개", "가위", "달력", "사무실",
    "회의실", "화장실", "엘리베이터", "계단", "복도", "건물", "아파트", "주택", "마을", "도시", "시골", "고향",
    "나이", "생일", "선물", "축하", "결혼", "졸업", "입학", "취직", "기분", "행복", "슬픔", "기쁨", "걱정",
    "희망", "꿈나라", "의미", "의사소통", "늴리리", "흰색", "띄어쓰기", "무늬", "빨간색", "파란색", "노란색",
    "초록색", "검은색", "하얀색", "읽을거리", "닮았다", "짧은", "밟다", "얇다", "앓다", "훑다", "외곬", "뷁",
    "박사", "갈비", "일곱", "할게", "몇", "꽂다", "얹다", "않다", "돐", "넋", "삯", "곬", "짓밟다", "읊조리다",
};

} // namespace

TEST(HanEng, CommonWordsConvertBothWaysAndBack) {
    ASSERT_GE(kWords.size(), 300u);
    for (const std::string& word : kWords) {
        const std::string keys = keysBySyllableArithmetic(word);
        EXPECT_EQ(toLatin(word), keys) << word;
        EXPECT_EQ(toHangul(keys), word) << keys;
        // The same text with the detection deciding.
        const dm::haneng::Utf8Conversion there = dm::haneng::convertAutoUtf8(word);
        EXPECT_EQ(there.direction, Direction::ToLatin) << word;
        const dm::haneng::Utf8Conversion back = dm::haneng::convertAutoUtf8(there.text);
        EXPECT_EQ(back.direction, Direction::ToHangul) << there.text;
        EXPECT_EQ(back.text, word);
    }
}

TEST(HanEng, TypedKeysComposeAsTheInputMethodDoes) {
    struct Case {
        const char* keys;
        const char* hangul;
    } cases[] = {
        {"dkssudgktpdy", "안녕하세요"},
        {"DKSSUD", "안녕"},          // capitals other than Q W E R T O P type their small letters
        {"RkTEkQkWk", "깠따빠짜"},   // the shifted double consonants; ㅆ ends a syllable, ㄸ ㅃ never do
        {"dOrl dPrP", "얘기 예계"},   // ㅒ ㅖ
        {"rkqtdl", "값이"},           // a compound final ...
        {"rkqtl", "갑시"},            // ... splits before a vowel
        {"ekfrrhrl", "닭고기"},       // and stays before a consonant
        {"hk", "ㅘ"},                 // compound vowel without a consonant
        {"rt", "ㄱㅅ"},               // compound finals only form after a vowel
        {"rkE", "가ㄸ"},              // ㄸ cannot end a syllable: it starts the next one
        {"kk", "ㅏㅏ"},
        {"hkl", "ㅘㅣ"},              // no triple vowels
        {"dkssud 123!\n", "안녕 123!\n"},
        {"zjavbxj.", "컴퓨터."},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(toHangul(c.keys), c.hangul) << c.keys;
}

TEST(HanEng, HangulBecomesTheKeysThatTypeIt) {
    struct Case {
        const char* hangul;
        const char* keys;
    } cases[] = {
        {"ㄳ", "rt"},          // lone compatibility jamo, compound ones as two keys
        {"ㅘ", "hk"},
        {"ㄲㅆ", "RT"},
        {"뷁!", "qnpfr!"},
        {"안녕 hello", "dkssud hello"}, // Latin letters pass through in this direction
        {"ㆍ힣", "ㆍglg"},     // archaic jamo pass through
        {"😀가", "😀rk"},      // characters outside the BMP pass through whole
    };
    for (const Case& c : cases) EXPECT_EQ(toLatin(c.hangul), c.keys) << c.hangul;
}

TEST(HanEng, DirectionFollowsTheLargerScript) {
    struct Case {
        const char* text;
        Direction direction;
    } cases[] = {
        {"", Direction::None},
        {"123 !? -", Direction::None},
        {"dkssud", Direction::ToHangul},
        {"안녕", Direction::ToLatin},
        {"ㅗ디ㅣㅐ", Direction::ToLatin},
        {"a가", Direction::ToHangul}, // a tie reads as Latin typed by mistake
        {"가나a", Direction::ToLatin},
        {"오늘 meeting", Direction::ToHangul},
    };
    for (const Case& c : cases) {
        const std::u16string text = dm::cp949::utf8ToUtf16(c.text);
        EXPECT_EQ(dm::haneng::detectDirection(text), c.direction) << c.text;
        const dm::haneng::Conversion conversion = dm::haneng::convertAuto(text);
        EXPECT_EQ(conversion.direction, c.direction);
        if (c.direction == Direction::None) {
            EXPECT_EQ(conversion.text, text);
        }
    }
    EXPECT_EQ(dm::haneng::convertAutoUtf8("오늘 meeting").text, "오늘 ㅡㄷㄷ샤ㅜㅎ");
}

TEST(HanEng, InvalidUtf8PassesThroughAsReplacementCharacters) {
    const dm::haneng::Utf8Conversion c = dm::haneng::convertAutoUtf8("rk\xff");
    EXPECT_EQ(c.direction, Direction::ToHangul);
    EXPECT_EQ(c.text, "가\xEF\xBF\xBD");
}
