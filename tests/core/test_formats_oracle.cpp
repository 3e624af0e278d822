// The fixed and exponent formats against the C library's correctly rounded printf,
// on a million values for every decimals/width pair the PCR layout uses; and the same
// outputs with the process in a German locale, where printf itself would write ",".
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>
#include <random>
#include <string>
#include <vector>

#include "germanlocale.h"
#include "numtext.h"

using namespace qv;

namespace {

// Every real conversion of the PCR file, the phase store and the import.
const std::vector<std::string> kFormats = {"%1.4f", "%3.3f", "%2.2f", "%1.6f", "%1.2f", "%3.4f", "%0.3f",
                                           "%1.5f", "%1.1f", "%.3f",  "%.4f",  "%.5f",  "%.6f",  "%3.6f",
                                           "%1.5E"};

std::vector<double> Sample(size_t n) {
    std::mt19937_64 rng(20261222);
    std::vector<double> v;
    v.reserve(n);
    std::uniform_int_distribution<int> scale(0, 9);
    while (v.size() < n) {
        switch (v.size() % 4) {
        case 0: {  // any finite double
            uint64_t bits = rng();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            if (std::isfinite(d)) v.push_back(d);
            break;
        }
        case 1: {  // any finite float, as the store and the writer hold them
            uint32_t bits = static_cast<uint32_t>(rng());
            float f;
            std::memcpy(&f, &bits, sizeof f);
            if (std::isfinite(f)) v.push_back(f);
            break;
        }
        case 2: {  // short decimals: the values scientists type, and ties
            int64_t m = static_cast<int64_t>(rng() % 20000001) - 10000000;
            v.push_back(static_cast<double>(m) / std::pow(10.0, scale(rng)));
            break;
        }
        default: {  // exact binary fractions, which hit the halfway cases
            int64_t m = static_cast<int64_t>(rng() % 2000001) - 1000000;
            v.push_back(std::ldexp(static_cast<double>(m), -static_cast<int>(rng() % 24)));
            break;
        }
        }
    }
    return v;
}

std::string CReference(const std::string& fmt, double v) {
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt.c_str(), v);
    return buf;
}

TEST(FormatOracle, MatchesCorrectlyRoundedPrintfOnAMillionValues) {
    std::setlocale(LC_ALL, "C");
    const auto values = Sample(1000000);
    size_t mismatches = 0;
    for (const auto& fmt : kFormats) {
        // The writer's formats are parsed once and written through ParsedFormat.
        const ParsedFormat parsed(" " + fmt + "|");
        for (double v : values) {
            // Beyond 1e60 fixed output is hundreds of digits; a sample of them suffices.
            if (fmt.back() == 'f' && std::fabs(v) > 1e60 && (std::hash<double>{}(v) & 63) != 0) continue;
            std::string ours = Format(fmt, {v});
            std::string ref = CReference(fmt, v);
            std::string viaParsed;
            parsed.Append(viaParsed, v);
            if ((ours != ref || viaParsed != " " + ref + "|") && ++mismatches <= 10)
                ADD_FAILURE() << fmt << " of " << std::hexfloat << v << ": " << ours << " / " << viaParsed
                              << " vs " << ref;
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

// Decimal texts as people type them and as files hold them: short and long digit runs,
// leading and trailing zeros, exponents near the limits of exact powers of ten.
std::vector<std::string> DecimalTexts(size_t n) {
    std::mt19937_64 rng(20261223);
    std::vector<std::string> texts;
    texts.reserve(n);
    auto digits = [&](size_t count) {
        std::string d;
        for (size_t i = 0; i < count; ++i) d.push_back(static_cast<char>('0' + rng() % 10));
        return d;
    };
    while (texts.size() < n) {
        std::string t;
        if (rng() % 3 == 0) t.push_back(rng() % 2 ? '-' : '+');
        const size_t intDigits = rng() % 21, fracDigits = rng() % 21;
        t += digits(intDigits);
        if (fracDigits > 0 || rng() % 2) t += "." + digits(fracDigits);
        if (intDigits + fracDigits == 0) t.push_back('0');
        if (rng() % 3 == 0) t += (rng() % 2 ? "e" : "E") + std::to_string(static_cast<int>(rng() % 61) - 30);
        texts.push_back(std::move(t));
    }
    // Around 2^53, where an integer stops being exact.
    for (const char* t : {"9007199254740992", "9007199254740993", "9007199254740994", "9007199254740995",
                          "900719925474099.3e1", "0.9007199254740993e16", "1e22", "1e23", "123456789e-22"})
        texts.push_back(t);
    return texts;
}

TEST(ReadOracle, MatchesCorrectlyRoundedStrtodOnAMillionTexts) {
    std::setlocale(LC_ALL, "C");
    size_t mismatches = 0;
    for (const std::string& t : DecimalTexts(1000000)) {
        const double ref = std::strtod(t.c_str(), nullptr);
        for (double ours : {ReadReal(t), ReadStrictReal(t)}) {
            if (std::memcmp(&ours, &ref, sizeof ref) != 0 && ++mismatches <= 10)
                ADD_FAILURE() << t << ": " << std::hexfloat << ours << " vs " << ref;
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

// A table cell set from a number keeps the number its text reads as; that number must be
// exactly what both real rules read from the text, or a save would write other values.
TEST(ReadBackOracle, IsWhatBothRulesReadFromTheText) {
    std::setlocale(LC_ALL, "C");
    const auto values = Sample(400000);
    size_t mismatches = 0, found = 0, tried = 0;
    for (int decimals : {0, 1, 3, 5, 6, 9, 17}) {
        for (double v : values) {
            if (std::fabs(v) > 1e30) continue;
            double readBack;
            const std::string text = FormatFixedReadBack(v, decimals, readBack);
            ++tried;
            if (text != FormatFixed(v, decimals) && ++mismatches <= 10)
                ADD_FAILURE() << decimals << " decimals of " << std::hexfloat << v << ": " << text;
            if (std::isnan(readBack)) continue;
            ++found;
            const double loose = ReadReal(text), strict = ReadStrictReal(text);
            if ((std::memcmp(&readBack, &loose, sizeof loose) != 0 || std::memcmp(&readBack, &strict, sizeof strict) != 0) &&
                ++mismatches <= 10)
                ADD_FAILURE() << text << ": " << std::hexfloat << readBack << " vs " << loose << " / " << strict;
        }
    }
    EXPECT_EQ(mismatches, 0u);
    // The values a phase holds are found without reading: most of the sample is.
    EXPECT_GT(found, tried / 2);
    double readBack;
    EXPECT_EQ(FormatFixedReadBack(static_cast<double>(0.12345f), 5, readBack), "0.12345");
    EXPECT_EQ(readBack, 0.12345);
    EXPECT_EQ(FormatFixedReadBack(-0.000001, 5, readBack), "-0.00000");
    EXPECT_TRUE(std::signbit(readBack));
    EXPECT_EQ(FormatFixedReadBack(std::numeric_limits<double>::infinity(), 5, readBack), "+INF");
    EXPECT_TRUE(std::isnan(readBack));  // the strict rule refuses "+INF": the text is read
}

TEST(FormatOracle, SameOutputUnderGermanLocale) {
    const auto values = Sample(20000);
    std::setlocale(LC_ALL, "C");
    std::vector<std::string> before;
    for (const auto& fmt : kFormats)
        for (double v : values) before.push_back(Format(fmt, {v}));
    const test::GermanLocale german;
    QV_SKIP_WITHOUT(german);
    char check[32];
    std::snprintf(check, sizeof check, "%.1f", 0.5);
    EXPECT_STREQ(check, "0,5") << "the locale should make printf write a comma";
    size_t i = 0;
    for (const auto& fmt : kFormats)
        for (double v : values) EXPECT_EQ(Format(fmt, {v}), before[i++]);
    EXPECT_EQ(ReadReal("1.5"), 1.5);
    EXPECT_EQ(ReadReal("1,5"), 1.0);
    EXPECT_EQ(ReadStrictReal("2.25"), 2.25);
}

}  // namespace
