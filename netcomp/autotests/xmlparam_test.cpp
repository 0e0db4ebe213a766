// SPDX-License-Identifier: MIT
#include "netcomp/xmlparam.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// Parses the text and flattens each parameter as name=value/kind. The rows show that kind 1 is
// unquoted, 2 is single-quoted and 3 is double-quoted.
std::string paramsOf(const char* text) {
    CParamList list;
    list.Parse(text);
    std::string out;
    for (const CParam* p : list)
        out += (out.empty() ? "" : " ") + std::string(p->GetName()) + "=" + p->GetValueString() + "/" +
               std::to_string(int(p->GetType()));
    return out;
}

// A quote opens a value only when it comes first in that value, so quotes further inside an
// unquoted value are kept. An unterminated quote runs to the end of the text, and a name without
// '=' is dropped. A quote inside a name stops parsing there, keeping only what came before it.
// Duplicate names are all kept in order, and "a=" gives an empty double-quoted value.
TEST(XmlAttributesTest, ReadsNamesValuesAndQuoting) {
    struct Row {
        const char* text;
        std::string params;
    } rows[] = {
        {"a=1 b='2' c=\"3\"", "a=1/1 b=2/2 c=3/3"},
        {"  k  =  v  ", "k=v/1"},
        {"b=c=d", "b=c=d/1"},
        {"s='x \"y\" = z' t=\"it's\"", "s=x \"y\" = z/2 t=it's/3"},
        {"u=a\"b'c", "u=a\"b'c/1"},
        {"e=\"\" f=''", "e=/3 f=/2"},
        {"a=", "a=/3"},
        {"a", ""},
        {"a b=1", "b=1/1"},
        {"a=1 x\"y=2 c=3", "a=1/1"},
        {"a='unterminated value", "a=unterminated value/2"},
        {"dup=1 dup=2", "dup=1/1 dup=2/1"},
        {"=v", "=v/1"},
        {"n=\xB1\xE8 m='\xB1\xE8 \xB1\xE8'", "n=\xB1\xE8/1 m=\xB1\xE8 \xB1\xE8/2"},
        {"", ""},
        {nullptr, ""},
    };
    for (const auto& r : rows) EXPECT_EQ(paramsOf(r.text), r.params) << (r.text ? r.text : "null");
}

// Values are read as strtol/strtof would read them. Leading whitespace is skipped, trailing junk
// is ignored, and text with no digits gives 0. A long that overflows clamps to LONG_MAX or
// LONG_MIN. For example, "1.5e2x" reads as 1 when taken as a long (it stops at '.') but as 150
// when taken as a float.
TEST(XmlAttributesTest, NumbersAreReadLikeTheCLibraryReadsThem) {
    struct Row {
        const char* value;
        long asLong;
        float asFloat;
    } rows[] = {
        {" 42", 42, 42.0f},         {"-7x", -7, -7.0f},  {"+3", 3, 3.0f},     {"1.5e2x", 1, 150.0f},
        {"abc", 0, 0.0f},           {"", 0, 0.0f},       {"\t-0.25", 0, -0.25f}, {"--5", 0, 0.0f},
        {"99999999999999999999999", LONG_MAX, 1e23f}, {"-99999999999999999999999", LONG_MIN, -1e23f},
    };
    for (const auto& r : rows) {
        CParam p("n", r.value);
        EXPECT_EQ(p.GetValueLong(), r.asLong) << r.value;
        EXPECT_FLOAT_EQ(p.GetValueFloat(), r.asFloat) << r.value;
    }
}

// A fresh CParam is DoubleQuoted with an empty name, and Default writes the same way as
// DoubleQuoted. A double is written with six decimals, so 1.5 becomes "1.500000". An empty value
// is written as one space inside the quotes, and after Empty() the parameter writes nothing at
// all.
TEST(XmlAttributesTest, SettingAndWritingValues) {
    CParam p;
    EXPECT_EQ(p.GetType(), CParam::DoubleQuoted);
    EXPECT_STREQ(p.GetName(), "");
    p.SetName("k");
    struct Row {
        CParam::StartType type;
        std::string written;
    } rows[] = {{CParam::Default, "k=\"1.500000\""},
                {CParam::Unquoted, "k=1.500000"},
                {CParam::SingleQuoted, "k='1.500000'"},
                {CParam::DoubleQuoted, "k=\"1.500000\""}};
    p.SetValue(1.5);
    for (const auto& r : rows) {
        p.SetType(r.type);
        std::string out;
        p.Write(out);
        EXPECT_EQ(out, r.written);
    }
    p.SetValue(-12);
    EXPECT_STREQ(p.GetValueString(), "-12");
    p.SetValue("");
    std::string out;
    p.Write(out);
    EXPECT_EQ(out, "k=\" \"");
    p.Empty();
    out.clear();
    p.Write(out);
    EXPECT_EQ(out, "");
}

} // namespace
