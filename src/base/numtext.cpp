// Number text rules, free of the process locale: std::from_chars and std::to_chars only.
#include "numtext.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>

namespace qv {

namespace {

char g_regionalSeparator = '.';

bool IsSpace(char c) { return c == ' ' || (c >= 9 && c <= 13); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Adds one exponent digit without ever overflowing: beyond a billion the value
// is already far outside any double, so it stays there.
int64_t AddExponentDigit(int64_t e, char digit) {
    if (e > 2000000000) return e;
    return e * 10 + (digit - '0');
}

// The double nearest to the decimal number intPart.fracPart x 10^exp10.
double DecimalToDouble(bool negative, std::string_view intPart, std::string_view fracPart,
                       int64_t exp10) {
    // Most texts are short decimals: when the digits make an integer of at most 2^53 and
    // the power of ten is exact (10^22 at most), one multiplication or division gives the
    // correctly rounded result.
    if (intPart.size() + fracPart.size() <= 19 && exp10 >= -22 && exp10 <= 22) {
        uint64_t w = 0;
        for (char c : intPart) w = w * 10 + static_cast<uint64_t>(c - '0');
        for (char c : fracPart) w = w * 10 + static_cast<uint64_t>(c - '0');
        const int64_t scale = exp10 - static_cast<int64_t>(fracPart.size());
        if (w <= (uint64_t{1} << 53) && scale >= -22 && scale <= 22) {
            static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
            double value = static_cast<double>(w);
            value = scale >= 0 ? value * kPow10[scale] : value / kPow10[-scale];
            return negative ? -value : value;
        }
    }
    std::string digits;
    digits.reserve(std::min<size_t>(intPart.size() + fracPart.size(), 1024));
    // Leading zeros carry no value; skip them without copying.
    bool seenNonZero = false;
    for (char c : intPart) {
        if (!seenNonZero && c == '0') continue;
        seenNonZero = true;
        digits.push_back(c);
    }
    int64_t scale = exp10 - static_cast<int64_t>(fracPart.size());
    for (char c : fracPart) {
        if (!seenNonZero && c == '0') continue;
        seenNonZero = true;
        digits.push_back(c);
    }
    const double zero = negative ? -0.0 : 0.0;
    if (digits.empty()) return zero;
    size_t last = digits.find_last_not_of('0');
    scale += static_cast<int64_t>(digits.size() - (last + 1));
    digits.resize(last + 1);
    // More than 800 significant digits cannot change the rounding of a double
    // except through the fact that something nonzero follows: keep that as a '1'.
    if (digits.size() > 800) {
        scale += static_cast<int64_t>(digits.size() - 800);
        digits.resize(799);
        digits.push_back('1');
    }
    const int64_t order = scale + static_cast<int64_t>(digits.size()) - 1;
    const double inf = negative ? -std::numeric_limits<double>::infinity()
                                : std::numeric_limits<double>::infinity();
    if (order > 400) return inf;
    if (order < -400) return zero;
    digits.push_back('e');
    digits += std::to_string(scale);
    double value = 0;
    auto res = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                               std::chars_format::scientific);
    if (res.ec == std::errc::result_out_of_range) return order > 0 ? inf : zero;
    return negative ? -value : value;
}

// Parses "[e|E][sign]digits*" at i; leaves i unchanged when there is no 'e'.
int64_t ReadExponent(std::string_view t, size_t& i) {
    if (i >= t.size() || (t[i] != 'e' && t[i] != 'E')) return 0;
    size_t j = i + 1;
    bool neg = false;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) {
        neg = t[j] == '-';
        ++j;
    }
    int64_t e = 0;
    while (j < t.size() && IsDigit(t[j])) e = AddExponentDigit(e, t[j++]);
    i = j;
    return neg ? -e : e;
}

size_t ReadDigits(std::string_view t, size_t i) {
    while (i < t.size() && IsDigit(t[i])) ++i;
    return i;
}

std::string NonFinite(double v) {
    std::string s = std::signbit(v) ? "-" : "+";
    s += std::isnan(v) ? "NAN" : "INF";
    return s;
}

void PadLeft(std::string& s, int width) {
    if (width > 0 && s.size() < static_cast<size_t>(width)) s.insert(0, width - s.size(), ' ');
}

// "00" to "99", for writing two digits at a time.
constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The exact powers of ten as doubles.
constexpr double kPow10d[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

constexpr uint64_t kPow10u[] = {1ull,
                                10ull,
                                100ull,
                                1000ull,
                                10000ull,
                                100000ull,
                                1000000ull,
                                10000000ull,
                                100000000ull,
                                1000000000ull,
                                10000000000ull,
                                100000000000ull,
                                1000000000000ull,
                                10000000000000ull,
                                100000000000000ull,
                                1000000000000000ull,
                                10000000000000000ull,
                                100000000000000000ull,
                                1000000000000000000ull,
                                10000000000000000000ull};

// The largest m for which m * 10^d fits 64 bits, for each d: a table, not a division.
constexpr auto kMaxTimesPow10 = [] {
    std::array<uint64_t, 20> t{};
    for (size_t d = 0; d < t.size(); ++d) t[d] = ~uint64_t{0} / kPow10u[d];
    return t;
}();

// The fixed notation of a finite value with `decimals` digits after the point, ready to
// be written: rounded on the exact binary value with ties to even, as the general path
// does. Exact integer arithmetic: value = m * 2^e, so value * 10^d rounds to
// (m * 10^d) >> -e with the bits shifted out deciding.
struct FixedText {
    uint64_t q;  // the rounded value times 10^decimals
    int decimals;
    bool negative;
    int length;  // of the whole text: sign, digits, point
};

// Completes f for the rounded value q (q <= 2^63: at most 19 digits), with the number of
// digits from its bit length and at least one whole digit.
bool FinishFixed(uint64_t q, int decimals, bool negative, FixedText& f) {
    const int t = ((64 - __builtin_clzll(q | 1)) * 1233) >> 12;
    const int digits = std::max(t + (q >= kPow10u[t] ? 1 : 0), decimals + 1);
    f = {q, decimals, negative, (negative ? 1 : 0) + digits + (decimals > 0 ? 1 : 0)};
    return true;
}

// False where the value needs the general path (large magnitudes, many decimals).
bool PrepareFixed(double value, int decimals, FixedText& f) {
    if (decimals < 0 || decimals > 17) return false;
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = bits >> 63;
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    if (biased == 0x7ff) return false;  // not finite
    uint64_t m = bits & ((uint64_t{1} << 52) - 1);
    int e;
    if (biased == 0) {
        e = -1074;
    } else {
        m |= uint64_t{1} << 52;
        e = biased - 1075;
    }
    uint64_t q;
    // Most values: the product with 10^decimals in double arithmetic is within half a unit
    // in its last place of the exact one, so where its fraction is clearly away from one
    // half, the exact product rounds to the same integer. Only near a tie is the exact
    // integer arithmetic below needed.
    const double t = std::fabs(value) * kPow10d[decimals];
    if (t < 0x1p52) {
        const auto whole = static_cast<uint64_t>(t);
        const double fraction = t - static_cast<double>(whole);  // exact below 2^52
        if (std::fabs(fraction - 0.5) > t * 0x1p-50) {
            q = whole + (fraction > 0.5 ? 1 : 0);
            return FinishFixed(q, decimals, negative, f);
        }
    }
    if (m == 0) {
        q = 0;
    } else {
        // Trailing zero bits carry nothing; without them most values fit 64-bit arithmetic.
        const int tz = __builtin_ctzll(m);
        m >>= tz;
        e += tz;
        if (e >= 0) {
            if (e > 10) return false;
            const unsigned __int128 n = static_cast<unsigned __int128>(m << e) * kPow10u[decimals];
            if (n >> 63) return false;
            q = static_cast<uint64_t>(n);
        } else if (const int s = -e; s < 64 && m <= kMaxTimesPow10[static_cast<size_t>(decimals)]) {
            const uint64_t n = m * kPow10u[decimals];
            q = n >> s;
            const uint64_t rest = n & ((uint64_t{1} << s) - 1), half = uint64_t{1} << (s - 1);
            if (rest > half || (rest == half && (q & 1))) ++q;
        } else if (s > 110) {
            q = 0;  // below half a unit of the last decimal: m * 10^decimals < 2^110
        } else {
            const unsigned __int128 n = static_cast<unsigned __int128>(m) * kPow10u[decimals];
            const unsigned __int128 whole = n >> s;
            if (whole >> 63) return false;
            q = static_cast<uint64_t>(whole);
            const unsigned __int128 rest = n - (whole << s);
            const unsigned __int128 half = static_cast<unsigned __int128>(1) << (s - 1);
            if (rest > half || (rest == half && (q & 1))) ++q;
        }
    }
    return FinishFixed(q, decimals, negative, f);
}

// Writes the f.length bytes of the text at dst, from the right, two digits at a time.
void WriteFixed(char* dst, const FixedText& f) {
    uint64_t q = f.q;
    char* const first = dst + (f.negative ? 1 : 0);
    char* w = dst + f.length;
    int k = f.decimals;
    if (k & 1) {
        *--w = static_cast<char>('0' + q % 10);
        q /= 10;
        --k;
    }
    for (; k > 0; k -= 2) {
        const size_t pair = static_cast<size_t>(q % 100) * 2;
        q /= 100;
        *--w = kPairs[pair + 1];
        *--w = kPairs[pair];
    }
    if (f.decimals > 0) *--w = '.';
    while (w - first >= 2) {
        const size_t pair = static_cast<size_t>(q % 100) * 2;
        q /= 100;
        *--w = kPairs[pair + 1];
        *--w = kPairs[pair];
    }
    if (w > first) *--w = static_cast<char>('0' + q);
    if (f.negative) *dst = '-';
}

// Writes the decimal text of value so that it ends at end (12 bytes at most); returns its
// start. Two digits at a time.
char* WriteIntBefore(char* end, int32_t value) {
    uint32_t u = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    char* p = end;
    while (u >= 100) {
        const uint32_t pair = (u % 100) * 2;
        u /= 100;
        *--p = kPairs[pair + 1];
        *--p = kPairs[pair];
    }
    if (u >= 10) {
        *--p = kPairs[u * 2 + 1];
        *--p = kPairs[u * 2];
    } else {
        *--p = static_cast<char>('0' + u);
    }
    if (value < 0) *--p = '-';
    return p;
}

// Appends a converted piece, padded to width on the left (or on the right when left-aligned).
void AppendPadded(std::string& out, std::string_view piece, int width, bool leftAlign) {
    const size_t pad = width > 0 && piece.size() < static_cast<size_t>(width) ? width - piece.size() : 0;
    if (!leftAlign) out.append(pad, ' ');
    out.append(piece);
    if (leftAlign) out.append(pad, ' ');
}

std::string ToChars(double value, std::chars_format fmt, int decimals) {
    // A double has at most 309 integer digits; decimals are bounded by the caller.
    std::string buf(340 + static_cast<size_t>(decimals), '\0');
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, fmt, decimals);
    buf.resize(static_cast<size_t>(res.ptr - buf.data()));
    return buf;
}

// The common texts in one pass: [blanks][sign]digits[separator digits], 19 digits at most
// in all and no exponent, whose digits make an integer of at most 2^53 and whose fraction
// has 22 digits at most, so that one exact division gives the correctly rounded value, as
// DecimalToDouble would. Strict: blanks are spaces only, and only spaces may follow.
// Returns false for every other text, which the general rules then read.
bool ReadShortDecimal(std::string_view t, bool strict, double& value) {
    size_t i = 0;
    while (i < t.size() && (strict ? t[i] == ' ' : IsSpace(t[i]))) ++i;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    uint64_t w = 0;
    int digits = 0, fraction = 0;
    for (; i < t.size() && IsDigit(t[i]); ++i, ++digits) w = w * 10 + static_cast<uint64_t>(t[i] - '0');
    if (i < t.size() && (t[i] == '.' || (strict && t[i] == g_regionalSeparator))) {
        for (++i; i < t.size() && IsDigit(t[i]); ++i, ++digits, ++fraction)
            w = w * 10 + static_cast<uint64_t>(t[i] - '0');
    }
    if (digits == 0 || digits > 19 || w > (uint64_t{1} << 53) || fraction > 22) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) return false;
    if (strict) {
        while (i < t.size() && t[i] == ' ') ++i;
        if (i != t.size()) return false;
    }
    const double v = static_cast<double>(w) / kPow10d[fraction];
    value = neg ? -v : v;
    return true;
}

}  // namespace

void SetRegionalDecimalSeparator(char sep) { g_regionalSeparator = sep ? sep : '.'; }
char RegionalDecimalSeparator() { return g_regionalSeparator; }

int32_t ReadInt(std::string_view t) {
    size_t i = 0;
    while (i < t.size() && IsSpace(t[i])) ++i;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    uint32_t v = 0;
    while (i < t.size() && IsDigit(t[i])) v = v * 10u + static_cast<uint32_t>(t[i++] - '0');
    if (neg) v = 0u - v;
    return static_cast<int32_t>(v);
}

namespace {

// The grammar of ReadDataReal checked, and the value found in the same pass when it has
// at most 15 significant digits and a power of ten within 1e22: mantissa and power are
// then exact doubles, and one multiplication or division rounds correctly.
// 1: value set; 0: not a data real; -1: a data real for the slow path.
int DataRealFast(std::string_view w, double& value, size_t& expAt) {
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* const begin = w.data();
    const char* p = begin;
    const char* const end = p + w.size();
    if (p == end) return 0;
    const bool neg = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    uint64_t mant = 0;
    int significant = 0, digits = 0, scale = 0;
    for (; p < end && IsDigit(*p); ++p, ++digits) {
        mant = mant * 10 + static_cast<uint64_t>(*p - '0');
        if (mant) ++significant;
    }
    if (p < end && *p == '.') {
        for (++p; p < end && IsDigit(*p); ++p, ++digits, --scale) {
            mant = mant * 10 + static_cast<uint64_t>(*p - '0');
            if (mant) ++significant;
        }
    }
    if (digits == 0) return 0;
    expAt = w.size();
    int exp10 = 0;
    if (p < end && (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D')) {
        expAt = static_cast<size_t>(p - begin);
        ++p;
        const bool expNeg = p < end && *p == '-';
        if (p < end && (*p == '+' || *p == '-')) ++p;
        if (p == end || !IsDigit(*p)) return 0;
        for (; p < end && IsDigit(*p); ++p)
            if (exp10 < 100000) exp10 = exp10 * 10 + (*p - '0');
        if (expNeg) exp10 = -exp10;
    }
    if (p != end) return 0;
    const int e = scale + exp10;
    if (significant > 15 || e < -22 || e > 22) return -1;
    double v = static_cast<double>(mant);
    v = e >= 0 ? v * kPow10[e] : v / kPow10[-e];
    value = neg ? -v : v;
    return 1;
}

}  // namespace

bool ReadDataReal(std::string_view w, double& value) {
    size_t expAt = 0;
    const int fast = DataRealFast(w, value, expAt);
    if (fast >= 0) return fast == 1;
    // std::from_chars takes no '+' and no Fortran 'D'; short texts are mended in a buffer.
    const bool plus = w[0] == '+';
    const bool fortran = expAt < w.size() && (w[expAt] == 'd' || w[expAt] == 'D');
    std::string_view text = plus ? w.substr(1) : w;
    std::string mended;
    if (fortran) {
        mended = std::string(text);
        mended[expAt - (plus ? 1 : 0)] = 'E';
        text = mended;
    }
    double v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow is no value.
        if (ReadReal(text) == 0) {
            value = text[0] == '-' ? -0.0 : 0.0;
            return true;
        }
        return false;
    }
    if (res.ec != std::errc() || res.ptr != text.data() + text.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

double ReadReal(std::string_view t) {
    if (double v; ReadShortDecimal(t, false, v)) return v;
    size_t i = 0;
    while (i < t.size() && IsSpace(t[i])) ++i;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        neg = t[i++] == '-';
        std::string_view rest = t.substr(i, 3);
        if (rest == "INF")
            return neg ? -std::numeric_limits<double>::infinity()
                       : std::numeric_limits<double>::infinity();
        if (rest == "NAN") return std::copysign(std::numeric_limits<double>::quiet_NaN(), neg ? -1.0 : 1.0);
    }
    size_t intEnd = ReadDigits(t, i);
    std::string_view intPart = t.substr(i, intEnd - i);
    i = intEnd;
    std::string_view fracPart;
    if (i < t.size() && t[i] == '.') {
        size_t fracEnd = ReadDigits(t, i + 1);
        fracPart = t.substr(i + 1, fracEnd - i - 1);
        i = fracEnd;
    }
    if (intPart.empty() && fracPart.empty()) return neg ? -0.0 : 0.0;
    int64_t e = ReadExponent(t, i);
    return DecimalToDouble(neg, intPart, fracPart, e);
}

double ReadStrictReal(std::string_view t) {
    if (double v; ReadShortDecimal(t, true, v)) return v;
    auto fail = [&]() -> double {
        throw EConvertError("'" + std::string(t) + "' is not a valid floating point value");
    };
    size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    const size_t numStart = i;
    size_t intEnd = ReadDigits(t, i);
    std::string_view intPart = t.substr(i, intEnd - i);
    i = intEnd;
    std::string_view fracPart;
    // "." is accepted beside the regional separator: the program itself writes
    // cell texts with ".", and they must read back in every locale.
    if (i < t.size() && (t[i] == g_regionalSeparator || t[i] == '.')) {
        size_t fracEnd = ReadDigits(t, i + 1);
        fracPart = t.substr(i + 1, fracEnd - i - 1);
        i = fracEnd;
    }
    if (i == numStart) return fail();
    int64_t e = ReadExponent(t, i);
    while (i < t.size() && t[i] == ' ') ++i;
    if (i != t.size()) return fail();
    return DecimalToDouble(neg, intPart, fracPart, e);
}

float NarrowToSingle(double value) {
    const float f = static_cast<float>(value);
    if (std::isinf(f) && std::isfinite(value)) throw EOverflow();
    return f;
}

std::string_view ReadThroughBuffer(std::string_view text, size_t n) {
    if (n == 0) return {};
    size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    return text.substr(0, std::min(text.size(), n - 1));
}

std::string FormatInt(int32_t value) {
    char buf[12];
    char* const end = buf + sizeof buf;
    return std::string(WriteIntBefore(end, value), end);
}

std::string FormatFixed(double value, int decimals, int width) {
    if (FixedText f; PrepareFixed(value, decimals, f)) {
        const size_t pad = width > f.length ? static_cast<size_t>(width - f.length) : 0;
        std::string s(pad + static_cast<size_t>(f.length), ' ');
        WriteFixed(s.data() + pad, f);
        return s;
    }
    std::string s = std::isfinite(value) ? ToChars(value, std::chars_format::fixed, decimals)
                                         : NonFinite(value);
    PadLeft(s, width);
    return s;
}

std::string FormatFixedReadBack(double value, int decimals, double& readBack) {
    readBack = std::numeric_limits<double>::quiet_NaN();
    FixedText f;
    if (!PrepareFixed(value, decimals, f)) return FormatFixed(value, decimals);
    std::string s(static_cast<size_t>(f.length), ' ');
    WriteFixed(s.data(), f);
    // What both real rules give for this text, by the one division the short-decimal
    // reading makes: its digits are q, its fraction `decimals` long.
    const int digitCount = f.length - (f.negative ? 1 : 0) - (f.decimals > 0 ? 1 : 0);
    if (digitCount <= 19 && f.q <= (uint64_t{1} << 53) && f.decimals <= 22) {
        const double v = static_cast<double>(f.q) / kPow10d[f.decimals];
        readBack = f.negative ? -v : v;
    }
    return s;
}

std::string FormatExp(double value, int decimals, int width) {
    std::string s;
    if (std::isfinite(value)) {
        s = ToChars(value, std::chars_format::scientific, decimals);
        size_t e = s.find('e');
        if (e != std::string::npos) s[e] = 'E';
    } else {
        s = NonFinite(value);
    }
    PadLeft(s, width);
    return s;
}

namespace {

// One conversion of a format: "%[-][width][.precision]letter", parsed.
struct Conversion {
    char letter = 0;
    bool leftAlign = false;
    int width = 0;
    int precision = -1;
};

// Parses the conversion whose '%' is at fmt[i]; leaves i on its letter. "%%" gives the
// letter '%'.
Conversion ParseConversion(std::string_view fmt, size_t& i) {
    if (++i >= fmt.size()) throw std::logic_error("format ends in '%'");
    Conversion c;
    if (fmt[i] == '%') {
        c.letter = '%';
        return c;
    }
    while (i < fmt.size() && fmt[i] == '-') {
        c.leftAlign = true;
        ++i;
    }
    while (i < fmt.size() && IsDigit(fmt[i])) c.width = c.width * 10 + (fmt[i++] - '0');
    if (i < fmt.size() && fmt[i] == '.') {
        c.precision = 0;
        ++i;
        while (i < fmt.size() && IsDigit(fmt[i])) c.precision = c.precision * 10 + (fmt[i++] - '0');
    }
    if (i >= fmt.size()) throw std::logic_error("format ends inside a conversion");
    c.letter = fmt[i];
    if (c.letter == '\0' || std::strchr("dfEs", c.letter) == nullptr)
        throw std::logic_error("unsupported conversion in format");
    return c;
}

double AsDouble(const FmtArg& a) {
    if (auto* d = std::get_if<double>(&a)) return *d;
    if (auto* i = std::get_if<int32_t>(&a)) return static_cast<double>(*i);
    throw std::logic_error("format expects a number");
}

// Appends a "%f" conversion, written in place: no copy of a piece just stored.
void AppendFixed(std::string& out, const Conversion& c, double v) {
    const int decimals = c.precision < 0 ? 6 : c.precision;
    if (FixedText f; PrepareFixed(v, decimals, f)) {
        const size_t pad = c.width > f.length ? static_cast<size_t>(c.width - f.length) : 0;
        const size_t at = out.size();
        out.append(pad + static_cast<size_t>(f.length), ' ');
        WriteFixed(out.data() + at + (c.leftAlign ? 0 : pad), f);
    } else {
        AppendPadded(out, FormatFixed(v, decimals), c.width, c.leftAlign);
    }
}

// Appends one argument as the conversion says. The common conversions go straight into
// out, without a piece of their own.
void AppendConversion(std::string& out, const Conversion& c, const FmtArg& a) {
    switch (c.letter) {
    case 'd': {
        auto* v = std::get_if<int32_t>(&a);
        if (!v) throw std::logic_error("%d expects an integer");
        char buf[12];
        char* const last = buf + sizeof buf;
        const char* first = WriteIntBefore(last, *v);
        AppendPadded(out, std::string_view(first, static_cast<size_t>(last - first)), c.width, c.leftAlign);
        break;
    }
    case 'f': AppendFixed(out, c, AsDouble(a)); break;
    case 'E': AppendPadded(out, FormatExp(AsDouble(a), c.precision < 0 ? 6 : c.precision), c.width, c.leftAlign); break;
    case 's': {
        auto* v = std::get_if<std::string_view>(&a);
        if (!v) throw std::logic_error("%s expects a text");
        std::string_view s = *v;
        size_t nul = s.find('\0');
        if (nul != std::string_view::npos) s = s.substr(0, nul);
        if (c.precision >= 0) s = s.substr(0, std::min<size_t>(s.size(), c.precision));
        AppendPadded(out, s, c.width, c.leftAlign);
        break;
    }
    default: throw std::logic_error("unsupported conversion in format");
    }
}

// Walks a format: literal(at, size) for each run of plain text ("%%" a run of one "%"),
// conversion(c) for each conversion, in order.
template <class Literal, class Convert>
void WalkFormat(std::string_view fmt, Literal&& literal, Convert&& conversion) {
    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != '%') {
            const size_t end = std::min(fmt.find('%', i), fmt.size());
            literal(i, end - i);
            i = end - 1;
            continue;
        }
        const size_t at = i;
        const Conversion c = ParseConversion(fmt, i);
        if (c.letter == '%')
            literal(at + 1, size_t{1});
        else
            conversion(c);
    }
}

}  // namespace

void AppendFormat(std::string& out, std::string_view fmt, std::initializer_list<FmtArg> args) {
    auto next = args.begin();
    WalkFormat(
        fmt, [&](size_t at, size_t size) { out.append(fmt.data() + at, size); },
        [&](const Conversion& c) {
            if (next == args.end()) throw std::logic_error("format has more conversions than arguments");
            AppendConversion(out, c, *next++);
        });
    if (next != args.end()) throw std::logic_error("format has fewer conversions than arguments");
}

struct ParsedFormat::Piece {
    size_t at = 0, size = 0;  // literal text: text_.substr(at, size)
    Conversion conversion;    // letter 0: a literal only
};

ParsedFormat::ParsedFormat(std::string_view fmt) : text_(fmt) {
    WalkFormat(
        fmt, [&](size_t at, size_t size) { pieces_.push_back({at, size, {}}); },
        [&](const Conversion& c) { pieces_.push_back({0, 0, c}); });
}

ParsedFormat::~ParsedFormat() = default;
ParsedFormat::ParsedFormat(const ParsedFormat&) = default;
ParsedFormat::ParsedFormat(ParsedFormat&&) noexcept = default;
ParsedFormat& ParsedFormat::operator=(const ParsedFormat&) = default;
ParsedFormat& ParsedFormat::operator=(ParsedFormat&&) noexcept = default;

void ParsedFormat::Append(std::string& out, std::initializer_list<FmtArg> args) const {
    auto next = args.begin();
    for (const Piece& p : pieces_) {
        if (p.conversion.letter == 0) {
            out.append(text_.data() + p.at, p.size);
            continue;
        }
        if (next == args.end()) throw std::logic_error("format has more conversions than arguments");
        AppendConversion(out, p.conversion, *next++);
    }
    if (next != args.end()) throw std::logic_error("format has fewer conversions than arguments");
}

std::string Format(std::string_view fmt, std::initializer_list<FmtArg> args) {
    std::string out;
    // Room for the text and a short number per argument: one allocation in the common case.
    out.reserve(fmt.size() + 16 * args.size());
    AppendFormat(out, fmt, args);
    return out;
}

template <class Value>
void ParsedFormat::AppendOne(std::string& out, Value value) const {
    bool taken = false;
    for (const Piece& p : pieces_) {
        if (p.conversion.letter == 0) {
            out.append(text_.data() + p.at, p.size);
            continue;
        }
        if (taken) throw std::logic_error("format has more conversions than arguments");
        taken = true;
        if constexpr (std::is_same_v<Value, double>) {
            if (p.conversion.letter == 'f') {
                AppendFixed(out, p.conversion, value);
                continue;
            }
        }
        AppendConversion(out, p.conversion, FmtArg(value));
    }
    if (!taken) throw std::logic_error("format has fewer conversions than arguments");
}

void ParsedFormat::Append(std::string& out, double value) const { AppendOne(out, value); }
void ParsedFormat::Append(std::string& out, int32_t value) const { AppendOne(out, value); }

}  // namespace qv
