// The integer, real and strict real rules, narrowing, and the formats.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "numtext.h"

using namespace qv;

namespace {

struct IntCase {
    std::string text;
    int32_t value;
};

class IntegerRule : public testing::TestWithParam<IntCase> {};

TEST_P(IntegerRule, ReadsLeadingWholeNumber) { EXPECT_EQ(ReadInt(GetParam().text), GetParam().value); }

INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerRule,
    testing::Values(IntCase{"42abc", 42}, IntCase{"3.9", 3}, IntCase{"1e3", 1}, IntCase{"", 0},
                    IntCase{"- 5", 0}, IntCase{"2147483648", -2147483647 - 1}, IntCase{"4294967297", 1},
                    IntCase{"\t 17", 17}, IntCase{"-0", 0}, IntCase{"+-3", 0}, IntCase{"1 000", 1},
                    IntCase{"+12", 12}, IntCase{"-12", -12}, IntCase{"\n\v\f\r9", 9}, IntCase{"abc", 0},
                    IntCase{std::string("7\0" "8", 3), 7}, IntCase{std::string(5000, '9'), -1}));

struct RealCase {
    std::string text;
    double value;
};

class RealRule : public testing::TestWithParam<RealCase> {};

TEST_P(RealRule, ReadsLeadingReal) {
    const double got = ReadReal(GetParam().text);
    const double want = GetParam().value;
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got));
    } else {
        EXPECT_EQ(got, want) << GetParam().text;
        EXPECT_EQ(std::signbit(got), std::signbit(want)) << GetParam().text;
    }
}

const double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, RealRule,
    testing::Values(RealCase{".5", 0.5}, RealCase{"5.", 5.0}, RealCase{"1e", 1.0}, RealCase{"1e+", 1.0},
                    RealCase{"1,5", 1.0}, RealCase{"-", -0.0}, RealCase{"-x", -0.0}, RealCase{"", 0.0},
                    RealCase{"abc", 0.0}, RealCase{"+INF", kInf}, RealCase{"-INF", -kInf},
                    RealCase{"INF", 0.0}, RealCase{"+inf", 0.0}, RealCase{"1e400", kInf},
                    RealCase{"-1e400", -kInf}, RealCase{"1e-400", 0.0}, RealCase{"-1e-400", -0.0},
                    RealCase{"1e999999999999999999999", kInf}, RealCase{"  \t2.5e2xyz", 250.0},
                    RealCase{"0.1", 0.1}, RealCase{"123.456789", 123.456789}, RealCase{"1E-5", 1e-5},
                    RealCase{".", 0.0}, RealCase{"-.e5", -0.0}, RealCase{"0x10", 0.0},
                    RealCase{std::string(2000, '0') + "1.5", 1.5},
                    RealCase{"0." + std::string(2000, '0') + "1e2010", 1e9},
                    RealCase{"1" + std::string(400, '0'), kInf},
                    RealCase{"2.2250738585072011e-308", 2.2250738585072011e-308},
                    RealCase{"4.9e-324", 4.9e-324}));

TEST(RealRuleNan, SignedNotANumber) {
    EXPECT_TRUE(std::isnan(ReadReal("+NAN")));
    EXPECT_FALSE(std::signbit(ReadReal("+NAN")));
    EXPECT_TRUE(std::isnan(ReadReal("-NAN")));
    EXPECT_TRUE(std::signbit(ReadReal("-NAN")));
}

TEST(RealRuleLong, HugeMantissaRoundsCorrectly) {
    // 1 followed by many digits just above the halfway point of two doubles.
    std::string t = "9007199254740993" + std::string(900, '0') + "1e-901";
    EXPECT_EQ(ReadReal(t), 9007199254740994.0);
    EXPECT_EQ(ReadReal("9007199254740993"), 9007199254740992.0);  // tie to even
}

struct StrictCase {
    char separator;
    std::string text;
    bool ok;
    double value;
};

class StrictRule : public testing::TestWithParam<StrictCase> {
protected:
    void TearDown() override { SetRegionalDecimalSeparator('.'); }
};

TEST_P(StrictRule, WholeTextMustBeANumber) {
    const auto& c = GetParam();
    SetRegionalDecimalSeparator(c.separator);
    if (c.ok) {
        EXPECT_EQ(ReadStrictReal(c.text), c.value) << c.text;
    } else {
        try {
            ReadStrictReal(c.text);
            ADD_FAILURE() << "accepted '" << c.text << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + c.text + "' is not a valid floating point value");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StrictRule,
    testing::Values(StrictCase{'.', " 2.5 ", true, 2.5}, StrictCase{'.', "2.5x", false, 0},
                    StrictCase{'.', "", false, 0}, StrictCase{'.', " ", false, 0},
                    StrictCase{'.', ".", true, 0.0}, StrictCase{'.', "\t1", false, 0},
                    StrictCase{'.', "1e", true, 1.0}, StrictCase{'.', "-3E+2", true, -300.0},
                    StrictCase{'.', "0,5", false, 0}, StrictCase{'.', "+", false, 0},
                    StrictCase{'.', "1.5.3", false, 0}, StrictCase{'.', "5", true, 5.0},
                    StrictCase{'.', "1e400", true, kInf},
                    StrictCase{',', "0,5", true, 0.5}, StrictCase{',', "0.5", true, 0.5},
                    StrictCase{',', "0.00000", true, 0.0}, StrictCase{',', "1.00000", true, 1.0},
                    StrictCase{',', "1,5,3", false, 0}, StrictCase{',', ",", true, 0.0},
                    StrictCase{',', "2,5x", false, 0}));

TEST(Narrowing, RoundsToNearestSingle) {
    EXPECT_EQ(NarrowToSingle(0.015), 0.015f);
    EXPECT_EQ(static_cast<double>(NarrowToSingle(123.456789)), static_cast<double>(123.456789f));
    EXPECT_TRUE(std::isinf(NarrowToSingle(kInf)));
    EXPECT_TRUE(std::isinf(NarrowToSingle(-kInf)));
    EXPECT_TRUE(std::isnan(NarrowToSingle(std::nan(""))));
    EXPECT_EQ(NarrowToSingle(3.4028234663852886e38), std::numeric_limits<float>::max());
}

TEST(Narrowing, FiniteBeyondSingleRangeOverflows) {
    for (double v : {1e39, -1e39, 3.5e38, 1e308}) {
        try {
            NarrowToSingle(v);
            ADD_FAILURE() << v;
        } catch (const EOverflow& e) {
            EXPECT_STREQ(e.what(), "Floating point overflow");
        }
    }
}

TEST(Buffer, KeepsFirstNMinusOneCharacters) {
    EXPECT_EQ(ReadThroughBuffer("12345", 5), "1234");
    EXPECT_EQ(ReadThroughBuffer("12", 5), "12");
    EXPECT_EQ(ReadThroughBuffer(std::string(150, 'x'), 100).size(), 99u);
    EXPECT_EQ(ReadThroughBuffer(std::string("ab\0cd", 5), 100), "ab");
}

struct FormatCase {
    std::string fmt;
    double value;
    std::string text;
};

class Formats : public testing::TestWithParam<FormatCase> {};

TEST_P(Formats, WriteExactly) {
    EXPECT_EQ(Format(GetParam().fmt, {GetParam().value}), GetParam().text) << GetParam().fmt;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Formats,
    testing::Values(FormatCase{"%.2f", 0.125, "0.12"}, FormatCase{"%.2f", 0.375, "0.38"},
                    FormatCase{"%.2f", 2.675, "2.67"}, FormatCase{"%.4f", 0.99996, "1.0000"},
                    FormatCase{"%.4f", -0.0, "-0.0000"}, FormatCase{"%1.6f", double(0.015f), "0.015000"},
                    FormatCase{"%1.6f", double(123.456789f), "123.456787"},
                    FormatCase{"%.4f", double(1234567.8f), "1234567.7500"},
                    FormatCase{"%1.5E", 0.00001, "1.00000E-05"}, FormatCase{"%1.5E", 1e-100, "1.00000E-100"},
                    FormatCase{"%1.5E", 0.0, "0.00000E+00"}, FormatCase{"%1.5E", 123.456789, "1.23457E+02"},
                    FormatCase{"%1.5E", 0.0000999999613, "1.00000E-04"},
                    FormatCase{"%1.5E", 1234.5, "1.23450E+03"}, FormatCase{"%1.5E", -2.5, "-2.50000E+00"},
                    FormatCase{"%0.3f", 1.0, "1.000"}, FormatCase{"%8.2f", 1.0, "    1.00"},
                    FormatCase{"%.4f", kInf, "+INF"}, FormatCase{"%1.5E", -kInf, "-INF"},
                    FormatCase{"%.1f", std::nan(""), "+NAN"}, FormatCase{"%.1f", -std::nan(""), "-NAN"},
                    FormatCase{"  %1.4f ", 0.5, "  0.5000 "}, FormatCase{"%.0f", 2.5, "2"},
                    FormatCase{"%.3f", -0.0004, "-0.000"}));

TEST(FormatStrings, CopyTextAroundConversions) {
    EXPECT_EQ(Format(" %d    0.00  ", {int32_t{7}}), " 7    0.00  ");
    EXPECT_EQ(Format("%d%%", {int32_t{-12}}), "-12%");
    EXPECT_EQ(Format("COMM %s\n", {std::string_view("x y")}), "COMM x y\n");
    EXPECT_EQ(Format("%.3f   %.3f\n", {20.0, 100.0}), "20.000   100.000\n");
    EXPECT_EQ(FormatInt(-2147483647 - 1), "-2147483648");
    EXPECT_THROW(Format("%d %d", {int32_t{1}}), std::logic_error);
}

TEST(FormatStrings, ParsedOnceWritesWhatFormatWrites) {
    const ParsedFormat points("%.3f   %.3f   %.2f\n"), line(" %s %d%% [%-6s]");
    std::string out = "x";
    points.Append(out, {20.0, 100.0, -0.004});
    const std::string_view withNul("a\0b", 3);  // a text ends at a NUL, as a C string does
    line.Append(out, {withNul, int32_t{-7}, std::string_view("Fe")});
    EXPECT_EQ(out, "x" + Format("%.3f   %.3f   %.2f\n", {20.0, 100.0, -0.004}) +
                       Format(" %s %d%% [%-6s]", {withNul, int32_t{-7}, std::string_view("Fe")}));
    EXPECT_EQ(out, "x20.000   100.000   -0.00\n a -7% [Fe    ]");
    // One conversion, without an argument list; a format is copied with its pieces.
    const ParsedFormat code("    %.2f"), count("  %d ");
    const ParsedFormat copy = code;
    out.clear();
    copy.Append(out, 1.0);
    count.Append(out, int32_t{12});
    EXPECT_EQ(out, "    1.00  12 ");
    // Refused as Format refuses them: when parsed, or when the arguments do not fit.
    EXPECT_THROW(ParsedFormat("%q"), std::logic_error);
    EXPECT_THROW(ParsedFormat("50%"), std::logic_error);
    EXPECT_THROW(ParsedFormat(std::string_view("a%\0b", 4)), std::logic_error);
    EXPECT_THROW(Format(std::string_view("a%\0b", 4), {int32_t{1}}), std::logic_error);
    EXPECT_THROW(points.Append(out, 1.0), std::logic_error);
    EXPECT_THROW(ParsedFormat("no conversion").Append(out, 1.0), std::logic_error);
    EXPECT_THROW(count.Append(out, 1.5), std::logic_error);
}

}  // namespace
