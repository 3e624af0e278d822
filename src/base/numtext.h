// Number text rules: how field and cell texts become numbers and numbers become text.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qv {

// The two errors that reading a number can raise; handlers let them reach the error box.
class ENumError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised by the strict real rule; the message names the whole text read.
class EConvertError : public ENumError {
public:
    explicit EConvertError(const std::string& msg) : ENumError(msg) {}
};

// Raised when a finite real is too large for single precision.
class EOverflow : public ENumError {
public:
    EOverflow() : ENumError("Floating point overflow") {}
};

// The regional decimal separator that only the strict real rule reads.
// "." until the host reports the user's locale.
void SetRegionalDecimalSeparator(char sep);
char RegionalDecimalSeparator();

// Integer rule: leading whole number with 32-bit wrap-around, 0 when none.
int32_t ReadInt(std::string_view text);
// Real rule: leading real number as a double, 0 when none; never fails.
double ReadReal(std::string_view text);
// A whole text as a real in data files: [sign] digits [. digits] [e|E|d|D [sign] digits],
// at least one digit before the exponent, nothing else. Fast enough for millions of values;
// false for any other text, or a value beyond the double range.
bool ReadDataReal(std::string_view text, double& value);
// Strict real rule: the whole text must be a number; throws EConvertError.
double ReadStrictReal(std::string_view text);
// Round to the nearest single value; throws EOverflow for finite values beyond it.
float NarrowToSingle(double value);

// The first n-1 characters of a text, as a control read into an n-byte buffer gives them.
// A NUL ends the text, as it ends a C string.
std::string_view ReadThroughBuffer(std::string_view text, size_t n);

// One printf-style argument.
using FmtArg = std::variant<int32_t, double, std::string_view>;

// printf-style formatting with the program's own rules: "%d", "%s", "%W.Nf", "%W.NE",
// "%%"; rounding on the exact binary value, ties to even, "." always, and
// "+INF"/"-INF"/"+NAN"/"-NAN" for values that are not finite.
std::string Format(std::string_view fmt, std::initializer_list<FmtArg> args);
void AppendFormat(std::string& out, std::string_view fmt, std::initializer_list<FmtArg> args);

// A format parsed once, for text written many times: Append writes what AppendFormat
// writes with the same format. The constructor throws std::logic_error for a format
// AppendFormat would refuse.
class ParsedFormat {
public:
    explicit ParsedFormat(std::string_view fmt);
    ~ParsedFormat();
    ParsedFormat(const ParsedFormat&);
    ParsedFormat(ParsedFormat&&) noexcept;
    ParsedFormat& operator=(const ParsedFormat&);
    ParsedFormat& operator=(ParsedFormat&&) noexcept;

    void Append(std::string& out, std::initializer_list<FmtArg> args) const;
    // The same for a format of one conversion, without the argument list.
    void Append(std::string& out, double value) const;
    void Append(std::string& out, int32_t value) const;

private:
    struct Piece;
    template <class Value>
    void AppendOne(std::string& out, Value value) const;
    std::string text_;
    std::vector<Piece> pieces_;
};

std::string FormatInt(int32_t value);
std::string FormatFixed(double value, int decimals, int width = 0);
// FormatFixed(value, decimals), and in readBack what ReadReal and ReadStrictReal give for
// that text, found without reading it; NaN where it is not found that way.
std::string FormatFixedReadBack(double value, int decimals, double& readBack);
std::string FormatExp(double value, int decimals, int width = 0);

}  // namespace qv
