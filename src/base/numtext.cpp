// Number text rules, free of the process locale: std::from_chars and std::to_chars only.
#include "numtext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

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

std::string ToChars(double value, std::chars_format fmt, int decimals) {
    // A double has at most 309 integer digits; decimals are bounded by the caller.
    std::string buf(340 + static_cast<size_t>(decimals), '\0');
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, fmt, decimals);
    buf.resize(static_cast<size_t>(res.ptr - buf.data()));
    return buf;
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
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

std::string FormatFixed(double value, int decimals, int width) {
    std::string s = std::isfinite(value) ? ToChars(value, std::chars_format::fixed, decimals)
                                         : NonFinite(value);
    PadLeft(s, width);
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

void AppendFormat(std::string& out, std::string_view fmt, std::initializer_list<FmtArg> args) {
    auto next = args.begin();
    auto take = [&]() -> const FmtArg& {
        if (next == args.end()) throw std::logic_error("format has more conversions than arguments");
        return *next++;
    };
    auto asDouble = [](const FmtArg& a) {
        if (auto* d = std::get_if<double>(&a)) return *d;
        if (auto* i = std::get_if<int32_t>(&a)) return static_cast<double>(*i);
        throw std::logic_error("format expects a number");
    };
    for (size_t i = 0; i < fmt.size(); ++i) {
        char c = fmt[i];
        if (c != '%') {
            out.push_back(c);
            continue;
        }
        if (++i >= fmt.size()) throw std::logic_error("format ends in '%'");
        if (fmt[i] == '%') {
            out.push_back('%');
            continue;
        }
        bool leftAlign = false;
        while (i < fmt.size() && fmt[i] == '-') {
            leftAlign = true;
            ++i;
        }
        int width = 0;
        while (i < fmt.size() && IsDigit(fmt[i])) width = width * 10 + (fmt[i++] - '0');
        int precision = -1;
        if (i < fmt.size() && fmt[i] == '.') {
            precision = 0;
            ++i;
            while (i < fmt.size() && IsDigit(fmt[i])) precision = precision * 10 + (fmt[i++] - '0');
        }
        if (i >= fmt.size()) throw std::logic_error("format ends inside a conversion");
        std::string piece;
        switch (fmt[i]) {
        case 'd': {
            const FmtArg& a = take();
            auto* v = std::get_if<int32_t>(&a);
            if (!v) throw std::logic_error("%d expects an integer");
            piece = FormatInt(*v);
            break;
        }
        case 'f': piece = FormatFixed(asDouble(take()), precision < 0 ? 6 : precision); break;
        case 'E': piece = FormatExp(asDouble(take()), precision < 0 ? 6 : precision); break;
        case 's': {
            const FmtArg& a = take();
            auto* v = std::get_if<std::string_view>(&a);
            if (!v) throw std::logic_error("%s expects a text");
            std::string_view s = *v;
            size_t nul = s.find('\0');
            if (nul != std::string_view::npos) s = s.substr(0, nul);
            if (precision >= 0) s = s.substr(0, std::min<size_t>(s.size(), precision));
            piece.assign(s);
            break;
        }
        default: throw std::logic_error("unsupported conversion in format");
        }
        if (width > 0 && piece.size() < static_cast<size_t>(width)) {
            if (leftAlign)
                piece.append(width - piece.size(), ' ');
            else
                PadLeft(piece, width);
        }
        out += piece;
    }
    if (next != args.end()) throw std::logic_error("format has fewer conversions than arguments");
}

std::string Format(std::string_view fmt, std::initializer_list<FmtArg> args) {
    std::string out;
    AppendFormat(out, fmt, args);
    return out;
}

}  // namespace qv
