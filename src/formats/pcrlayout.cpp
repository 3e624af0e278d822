// The PCR layout as one table of line rows, and the reader and writer that walk it.
// Each row is one value line: the literal text written before it (comment lines, which
// the reader skips), its value and code columns with their formats, and the text after.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "numtext.h"
#include "pcrdocument.h"
#include "textfile.h"
#include "textsink.h"

namespace qv {

namespace {

template <class T>
struct Col {
    const char* name;
    int32_t T::*i = nullptr;
    double T::*r = nullptr;
    PcrCodes T::*codes = nullptr;
    int index = 0;
    const char* fmt = nullptr;  // nullptr: read from the file, never written
    bool T::*alt = nullptr;     // when set and true, altFmt is written instead
    const char* altFmt = nullptr;  // for a column never written: how its value is shown
    bool optional = false;         // the file may leave it out
};

template <class T>
struct Row {
    Row(const char* what, const char* before, std::vector<Col<T>> columns, const char* after = "")
        : what(what), before(before), cols(std::move(columns)), after(after) {
        for (const Col<T>& c : cols) {
            formats.emplace_back(c.fmt ? c.fmt : "");
            altFormats.emplace_back(c.fmt && c.alt && c.altFmt ? c.altFmt : "");
        }
    }
    const char* what;    // for messages: the line's columns or its meaning
    const char* before;  // literal text written before the values
    std::vector<Col<T>> cols;
    const char* after;  // literal text written after the values
    // The written columns' formats, parsed once: a save writes thousands of lines.
    std::vector<ParsedFormat> formats, altFormats;
};

template <class T>
Col<T> I(const char* name, int32_t T::*m, const char* fmt) {
    return {name, m, nullptr, nullptr, 0, fmt};
}
template <class T>
Col<T> R(const char* name, double T::*m, const char* fmt) {
    return {name, nullptr, m, nullptr, 0, fmt};
}
// A column that files may leave out, read and never written.
template <class T>
Col<T> Opt(const char* name, int32_t T::*m) {
    Col<T> c{name, m};
    c.optional = true;
    return c;
}
template <class T>
Col<T> C(const char* name, PcrCodes T::*m, int index, const char* fmt) {
    return {name, nullptr, nullptr, m, index, fmt};
}

using D = PcrDocument;
using P = PcrPhase;
using A = PcrAtom;

// ---- The layout table -------------------------------------------------------------

const Row<D>& ControlLine1() {
    static const Row<D> row{
        "Job ... Aut",
        "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Aut\n",
        {I("Job", &D::job, "%3d "), I("Npr", &D::npr, "  %d "), I("Nph", &D::nph, "  %d "),
         I("Nba", &D::nba, "  %d "), I("Nex", &D::nex, "  %d "), I("Nsc", &D::nsc, "  %d "),
         I("Nor", &D::nor, "  %d "), I("Dum", &D::dum, "  %d "), I("Iwg", &D::iwg, "  %d "),
         I("Ilo", &D::ilo, "  %d "), I("Ias", &D::ias, "  %d "), I("Res", &D::res, "  %d "),
         I("Ste", &D::ste, "  %d "), I("Nre", &D::nre, "  %d "), I("Cry", &D::cry, "  %d "),
         I("Uni", &D::uni, "  %d "), I("Cor", &D::cor, "  %d "), Opt("Opt", &D::opt),
         I("Aut", &D::aut, "  %d\n!\n")}};
    return row;
}

const Row<D>& ControlLine2() {
    static const Row<D> row{
        "Ipr ... Ana",
        "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n",
        {I("Ipr", &D::ipr, "  %d "), I("Ppl", &D::ppl, "  %d "), I("Ioc", &D::ioc, "  %d "),
         I("Mat", &D::mat, "  %d "), I("Pcr", &D::pcr, "  %d "), I("Ls1", &D::ls1, "  %d "),
         I("Ls2", &D::ls2, "  %d "), I("Ls3", &D::ls3, "  %d "), I("NLI", &D::nli, "  %d "),
         I("Prf", &D::prf, "  %d "), I("Ins", &D::ins, "  %d "), I("Rpa", &D::rpa, "  %d "),
         I("Sym", &D::sym, "  %d "), I("Hkl", &D::hkl, "%3d "), I("Fou", &D::fou, "  %d "),
         I("Sho", &D::sho, "  %d "), I("Ana", &D::ana, "  %d\n!\n")}};
    return row;
}

const Row<D>& WavelengthLine() {
    static const Row<D> row{
        "lambda1 ... Rpolarz",
        "! lambda1 Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz ->Patt# 1\n",
        {R("lambda1", &D::lambda1, " %1.6f"),
         {"Lambda2", nullptr, &D::lambda2, nullptr, 0, " %1.6f", &D::lambda2Listed, " %1.6f "},
         R("Ratio", &D::ratio, "  %1.4f "), R("Bkpos", &D::bkpos, "  %3.3f "), R("Wdt", &D::wdt, "  %1.4f "),
         R("Cthm", &D::cthm, "  %1.4f "), R("muR", &D::muR, "  %1.4f "), R("AsyLim", &D::asyLim, "  %2.2f "),
         R("Rpolarz", &D::rpolarz, "  %1.4f\n")}};
    return row;
}

const Row<D>& RefinementLine() {
    static const Row<D> row{
        "NCY ... Sent0",
        "!\n!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0\n",
        {I("NCY", &D::ncy, " %d  "), R("Eps", &D::eps, " %1.2f "), R("R_at", &D::rAt, " %1.2f "),
         R("R_an", &D::rAn, " %1.2f "), R("R_pr", &D::rPr, " %1.2f "), R("R_gl", &D::rGl, " %1.2f   "),
         R("Thmin", &D::thmin, "  %3.4f  "), R("Step", &D::step, "  %3.4f  "), R("Thmax", &D::thmax, "  %3.4f  "),
         R("PSD", &D::psd, "  %0.3f "), R("Sent0", &D::sent0, "  %3.3f\n!")}};
    return row;
}

const Row<D>& RefinedParametersLine() {
    static const Row<D> row{"the number of refined parameters",
                            "!\n",
                            {I("Number of refined parameters", &D::refinedParameters,
                               "     %d      !Number of refined parameters\n")}};
    return row;
}

const Row<D>& ZeroLine() {
    static const Row<D> row{
        "Zero ... MORE",
        "!\n!  Zero    Code    Sycos    Code   Sysin    Code  Lambda     Code MORE ->Patt# 1\n",
        {R("Zero", &D::zero, "  %1.5f"), C("Zero code", &D::zeroCodes, 0, "   %.2f "), R("Sycos", &D::sycos, "  %1.5f"),
         C("Sycos code", &D::zeroCodes, 1, "   %.2f "), R("Sysin", &D::sysin, "  %1.5f"),
         C("Sysin code", &D::zeroCodes, 2, "   %.2f "), R("Lambda", &D::lambda, "  %1.5f"),
         C("Lambda code", &D::zeroCodes, 3, "   %.2f "), Opt("MORE", &D::zeroMore)},
        "  0 "};
    return row;
}

const Row<D>& BackgroundCoefficientLine() {
    static const Row<D> row{
        "the six background coefficients",
        "\n!  Background coefficients/codes  for Pattern#  1\n",
        {C("B0", &D::bgCoefficients, 0, "  %.4f"), C("B1", &D::bgCoefficients, 1, "      %.4f"),
         C("B2", &D::bgCoefficients, 2, "      %.4f"), C("B3", &D::bgCoefficients, 3, "      %.4f"),
         C("B4", &D::bgCoefficients, 4, "      %.4f"), C("B5", &D::bgCoefficients, 5, "      %.4f")},
        "\n"};
    return row;
}

const Row<D>& BackgroundCodeLine() {
    static const Row<D> row{
        "the six background codes",
        "",
        {C("B0 code", &D::bgCodes, 0, "   %.3f"), C("B1 code", &D::bgCodes, 1, "       %.3f"),
         C("B2 code", &D::bgCodes, 2, "       %.3f"), C("B3 code", &D::bgCodes, 3, "       %.3f"),
         C("B4 code", &D::bgCodes, 4, "       %.3f"), C("B5 code", &D::bgCodes, 5, "       %.3f")}};
    return row;
}

const Row<P>& PhaseControlLine() {
    static const Row<P> row{
        "Nat ... Npr",
        "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth     ATZ   Nvk Npr More\n",
        {I("Nat", &P::nat, " %d "), I("Dis", &P::dis, " %d "), I("Ang", &P::ang, " %d "), R("Pr1", &P::pr1, " %1.1f"),
         R("Pr2", &P::pr2, " %1.1f"), R("Pr3", &P::pr3, " %1.1f "), I("Jbt", &P::jbt, "  %d "),
         I("Irf", &P::irf, " %d "), I("Isy", &P::isy, " %d "), I("Str", &P::str, " %d "),
         I("Furth", &P::furth, " %d    0.00  "),
         {"ATZ", nullptr, &P::atz, nullptr, 0, nullptr, nullptr, "%1.2f"}, I("Nvk", &P::nvk, " %d "),
         I("Npr", &P::npr, " %d "), Opt("More", &P::more)},
        "  0\n!\n"};
    return row;
}

const Row<A>& AtomLine() {
    static const Row<A> row{"X Y Z Biso Occ",
                            "",
                            {R("X", &A::x, "     %1.5f"), R("Y", &A::y, "  %1.5f"), R("Z", &A::z, "  %1.5f"),
                             R("Biso", &A::biso, "  %1.5f"), R("Occ", &A::occ, "  %1.5f"), Opt("In", &A::in), Opt("Fin", &A::fin),
                             Opt("N_t", &A::nt), Opt("Spc", &A::spc)},
                            "   0   0   0    0\n"};
    return row;
}

const Row<A>& AtomCodeLine() {
    static const Row<A> row{"the atom codes (X Y Z Biso Occ)",
                            "",
                            {C("X code", &A::codes, 0, "             %.2f"), C("Y code", &A::codes, 1, "     %.2f"),
                             C("Z code", &A::codes, 2, "     %.2f"), C("Biso code", &A::codes, 3, "    %.2f"),
                             C("Occ code", &A::codes, 4, "     %.2f")},
                            "\n"};
    return row;
}

// The profile part of a phase: value lines each followed by its code line.
const std::vector<Row<P>>& PhaseProfileLines() {
    static const std::vector<Row<P>> rows = {
        {"Scale ... Strain-Model",
         "!-------> Profile Parameters for Pattern #  1\n"
         "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model\n",
         {R("Scale", &P::scale, " %1.5E "), R("Shape1", &P::shape1, " %1.5f "), R("Bov", &P::bov, " %1.5f "),
          R("Str1", &P::str1, " %1.5f "), R("Str2", &P::str2, " %1.5f  "), R("Str3", &P::str3, " %1.5f     "),
          I("Strain-Model", &P::strainModel, " %d\n")}},
        {"the codes of Scale ... Str3",
         "",
         {C("Scale code", &P::scaleCodes, 0, "    %.5f"), C("Shape1 code", &P::scaleCodes, 1, "    %.3f"),
          C("Bov code", &P::scaleCodes, 2, "     %.3f"), C("Str1 code", &P::scaleCodes, 3, "     %.3f"),
          C("Str2 code", &P::scaleCodes, 4, "     %.3f"), C("Str3 code", &P::scaleCodes, 5, "     %.3f")},
         "\n"},
        {"U ... Size-Model",
         "!       U         V          W           X          Y        GauSiz   LorSiz Size-Model\n",
         {R("U", &P::u, " %1.6f  "), R("V", &P::v, " %1.6f  "), R("W", &P::w, " %1.6f  "), R("X", &P::x, " %1.6f  "),
          R("Y", &P::y, " %1.6f  "), R("GauSiz", &P::gausSiz, " %1.6f  "), R("LorSiz", &P::lorSiz, " %1.6f  "),
          I("Size-Model", &P::sizeModel, " %d\n")}},
        {"the codes of U ... LorSiz",
         "",
         {C("U code", &P::profileCodes, 0, "    %.3f"), C("V code", &P::profileCodes, 1, "    %.3f"),
          C("W code", &P::profileCodes, 2, "     %.3f"), C("X code", &P::profileCodes, 3, "      %.3f"),
          C("Y code", &P::profileCodes, 4, "      %.3f"), C("GauSiz code", &P::profileCodes, 5, "      %.3f"),
          C("LorSiz code", &P::profileCodes, 6, "      %.3f")},
         "\n"},
        {"a b c alpha beta gamma",
         "!     a          b         c        alpha      beta       gamma\n",
         {R("a", &P::a, " %1.6f  "), R("b", &P::b, " %1.6f  "), R("c", &P::c, " %1.6f  "),
          R("alpha", &P::alpha, " %3.6f  "), R("beta", &P::beta, " %3.6f  "), R("gamma", &P::gamma, " %1.6f\n")}},
        {"the cell codes",
         "",
         {C("a code", &P::cellCodes, 0, "   %.5f"), C("b code", &P::cellCodes, 1, "   %.5f"),
          C("c code", &P::cellCodes, 2, "   %.5f"), C("alpha code", &P::cellCodes, 3, "    %.5f"),
          C("beta code", &P::cellCodes, 4, "    %.5f"), C("gamma code", &P::cellCodes, 5, "    %.5f")},
         "\n"},
        {"Pref1 Pref2 Asy1 Asy2 Asy3 Asy4",
         "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4  \n",
         {R("Pref1", &P::pref1, " %1.5f "), R("Pref2", &P::pref2, " %1.5f "), R("Asy1", &P::asy1, " %1.5f "),
          R("Asy2", &P::asy2, " %1.5f "), R("Asy3", &P::asy3, " %1.5f "), R("Asy4", &P::asy4, " %1.5f\n")}},
        {"the codes of Pref1 ... Asy4",
         "",
         {C("Pref1 code", &P::prefCodes, 0, "    %.2f"), C("Pref2 code", &P::prefCodes, 1, "     %.2f"),
          C("Asy1 code", &P::prefCodes, 2, "     %.2f"), C("Asy2 code", &P::prefCodes, 3, "     %.2f"),
          C("Asy3 code", &P::prefCodes, 4, "     %.2f"), C("Asy4 code", &P::prefCodes, 5, "     %.2f")}},
    };
    return rows;
}

// Point lines: background points carry a third column, their code, when any code is not 0.
const char* const kPointFormat = "%.3f   %.3f\n";
const char* const kPointCodeFormat = "%.3f   %.3f   %.2f\n";
const char* const kBackgroundHeading = "\n! Background points\n";
const char* const kExcludedHeading = "\n! Excluded regions\n";
const char* const kPhaseHeading =
    "\n!-------------------------------------------------------------------------------\n"
    "!  Data for PHASE number:   %d  ==> Current R_Bragg for Pattern#  %d:     0.00\n"
    "!-------------------------------------------------------------------------------";
const char* const kTitlePrefix = "COMM ";
const char* const kFilesPrefix = "! Files => DAT-file: ";
const char* const kFilesMiddle = ",  PCR-file: ";
const char* const kNamePrefix = "Name: ";
const char* const kSpaceGroupSuffix = "            <--Space group symbol";
const char* const kAtomHeading = "!Atom Typ       X        Y        Z     Biso      Occ     In Fin N_t Spc /Codes\n";

// ---- Writing ----------------------------------------------------------------------

// Each writer appends its lines to one text, which goes to the sink in one piece.
template <class T>
void AppendRow(const Row<T>& row, const T& v, std::string& s) {
    s += row.before;
    for (size_t k = 0; k < row.cols.size(); ++k) {
        const Col<T>& c = row.cols[k];
        if (!c.fmt) continue;
        const ParsedFormat& f = c.alt && v.*c.alt ? row.altFormats[k] : row.formats[k];
        if (c.i)
            f.Append(s, v.*c.i);
        else if (c.r)
            f.Append(s, v.*c.r);
        else
            f.Append(s, (v.*c.codes)[static_cast<size_t>(c.index)]);
    }
    s += row.after;
}

void AppendPoints(const std::vector<PcrPoint>& points, int32_t count, const char* heading, std::string& s) {
    if (count == 0) return;
    // A code counts when it shows as other than 0.00 in the column.
    const bool codes = std::any_of(points.begin(), points.end(), [](const PcrPoint& p) {
        const std::string shown = FormatFixed(p.code, 2);
        return shown != "0.00" && shown != "-0.00";
    });
    static const ParsedFormat kPoint(kPointFormat), kPointCode(kPointCodeFormat);
    s += heading;
    for (const PcrPoint& p : points) {
        if (codes)
            kPointCode.Append(s, {p.a, p.b, p.code});
        else
            kPoint.Append(s, {p.a, p.b});
    }
    s += "!";
}

// ---- Reading ----------------------------------------------------------------------

struct Line {
    int number;
    std::string_view text;  // in the reader's text of the whole file
    bool comment;
};

struct Token {
    std::string_view text;
    size_t begin, end;
};

bool IsBlank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t'; });
}

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

// A number as FullProf writes one: sign, digits with one point, an optional exponent;
// or the texts this program writes for values that are not finite.
bool IsNumber(std::string_view t) {
    if (t == "+INF" || t == "-INF" || t == "+NAN" || t == "-NAN") return true;
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t digits = 0;
    while (i < t.size() && IsDigitChar(t[i])) ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && IsDigitChar(t[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        size_t e = 0;
        while (i < t.size() && IsDigitChar(t[i])) ++i, ++e;
        if (e == 0) return false;
    }
    return i == t.size();
}

// The value part of a data line: what comes before a "!", "#" or "<--" annotation.
std::string_view ValuePart(std::string_view s) {
    size_t cut = s.size();
    for (const char* mark : {"!", "#", "<--"}) cut = std::min(cut, s.find(mark));
    return s.substr(0, cut);
}

// Splits on blanks, and splits numbers that fixed-width columns ran together
// ("0.00000-0.25030") at a sign that follows a digit or a point.
void Tokens(std::string_view s, std::vector<Token>& out) {
    out.clear();
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (i >= s.size()) break;
        size_t b = i;
        bool innerSign = false;  // most words have none, and need no look for a split
        for (++i; i < s.size() && s[i] != ' ' && s[i] != '\t'; ++i) innerSign |= s[i] == '-' || s[i] == '+';
        size_t start = b;
        for (size_t k = b + 1; innerSign && k < i; ++k) {
            char c = s[k], p = s[k - 1];
            if ((c == '-' || c == '+') && (IsDigitChar(p) || p == '.')) {
                // A number holds no sign after a digit or a point, so once the piece
                // before this sign is no number, no longer piece from start is one either:
                // the word is not split further (and is read once, not once per sign).
                if (!IsNumber(s.substr(start, k - start))) break;
                out.push_back({s.substr(start, k - start), start, k});
                start = k;
            }
        }
        out.push_back({s.substr(start, i - start), start, i});
    }
}

std::vector<Token> Tokens(std::string_view s) {
    std::vector<Token> out;
    Tokens(s, out);
    return out;
}

class Reader {
public:
    // Each line of the file is text.substr(at, size) for one {number, at, size, comment}.
    struct Span {
        int number;
        size_t at, size;
        bool comment;
    };
    Reader(std::string text, const std::vector<Span>& spans) : text_(std::move(text)) {
        lines_.reserve(spans.size());
        const std::string_view all(text_);
        for (const Span& l : spans) lines_.push_back({l.number, all.substr(l.at, l.size), l.comment});
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    [[noreturn]] void Fail(int line, const std::string& message) {
        error_.line = line;
        error_.message = message;
        throw error_;
    }
    [[noreturn]] void Refuse(const std::string& message) {
        error_.refused = true;
        error_.message = message;
        throw error_;
    }

    int LastLine() const { return lines_.empty() ? 0 : lines_.back().number; }
    int LineAt(size_t i) const { return i < lines_.size() ? lines_[i].number : LastLine() + 1; }

    // The next data line at or after pos_, before end; blank lines count only when wanted.
    size_t NextData(size_t end, bool blankCounts) {
        while (pos_ < end && (lines_[pos_].comment || (!blankCounts && IsBlank(lines_[pos_].text)))) ++pos_;
        return pos_;
    }

    // The next data line, or a failure naming what was expected (what() gives its name,
    // made only for the message: a file has thousands of lines).
    template <class What>
    const Line& Take(size_t end, const What& what, bool blankCounts = false) {
        size_t i = NextData(end, blankCounts);
        if (i >= end)
            Fail(LineAt(i), what() + " expected, found " + (i >= lines_.size() ? "the end of the file" : "the next section"));
        ++pos_;
        return lines_[i];
    }

    // Reads the row from the next data line, or from the given line whose tokens are given.
    template <class T>
    void ReadRow(const Row<T>& row, T& v, size_t end, const Line* given = nullptr,
                 const std::vector<Token>* givenTokens = nullptr, size_t skipTokens = 0) {
        const Line& line = given ? *given : Take(end, [&] { return std::string(row.what) + " line"; });
        std::vector<Token>& toks = toks_;
        if (givenTokens)
            toks = *givenTokens;
        else
            Tokens(ValuePart(line.text), toks);
        toks.erase(toks.begin(), toks.begin() + static_cast<std::ptrdiff_t>(std::min(skipTokens, toks.size())));
        size_t numbers = 0;
        while (numbers < toks.size() && IsNumber(toks[numbers].text)) ++numbers;
        size_t all = row.cols.size(), required = 0, lastWritten = 0;
        for (size_t k = 0; k < all; ++k)
            if (!row.cols[k].optional) ++required, lastWritten = k;
        if (numbers < required) {
            std::string names = row.cols.front().name;
            if (required > 1) names += std::string(" ... ") + row.cols[lastWritten].name;
            Fail(line.number, FormatInt(static_cast<int32_t>(required)) + " numbers expected (" + names + "), found " +
                                  FormatInt(static_cast<int32_t>(numbers)));
        }
        size_t t = 0;
        for (size_t k = 0; k < all && t < numbers; ++k) {
            const Col<T>& c = row.cols[k];
            if (c.optional && k < lastWritten && numbers < all) continue;
            std::string_view tok = toks[t++].text;
            if (c.i)
                v.*c.i = ReadInt(tok);
            else if (c.r)
                v.*c.r = ReadReal(tok);
            else
                (v.*c.codes)[static_cast<size_t>(c.index)] = ReadReal(tok);
            if (c.alt) {
                // The gap to the next value tells a list pick (one blank more) from a typed value.
                v.*c.alt = t < toks.size() && toks[t].begin - toks[t - 1].end >= 3;
            }
        }
        for (; t < numbers; ++t)
            if (ReadReal(toks[t].text) != 0) {
                const std::string what = std::string("values after ") + row.cols.back().name;
                if (std::find(extraNoted_.begin(), extraNoted_.end(), what) == extraNoted_.end()) {
                    NotKept(line.number, what);
                    extraNoted_.push_back(what);
                }
                break;
            }
    }

    // The comment that heads a line: the first of the comment lines right above it (a
    // title, then often a line of column names), for naming what is dropped.
    std::string SectionOf(size_t i) const {
        while (i > 0 && !lines_[i - 1].comment) --i;  // the data lines of the same section
        std::string found;
        while (i > 0 && lines_[i - 1].comment) {
            --i;
            std::string t = Trim(lines_[i].text);
            size_t b = t.find_first_not_of("!-> ");
            if (b != std::string::npos) found = Trim(t.substr(b));
        }
        return found;
    }

    // Data lines from pos_ to end are not kept: one note per run under one heading.
    void SkipTo(size_t end, const std::string& prefix = "") {
        size_t runStart = lines_.size();
        std::string section;
        auto flush = [&](size_t last) {
            if (runStart == lines_.size()) return;
            const int a = lines_[runStart].number, b = lines_[last].number;
            std::string where = a == b ? "line " + FormatInt(a) : "lines " + FormatInt(a) + "-" + FormatInt(b);
            const std::string first = Trim(lines_[runStart].text).substr(0, 40);
            notes_.push_back(where + ": " + prefix + (section.empty() ? "\"" + first + "\" ..." : section));
            runStart = lines_.size();
        };
        size_t lastData = 0;
        bool headed = true;  // a comment since the last data line: the section may change
        for (; pos_ < end; ++pos_) {
            if (lines_[pos_].comment) headed = true;
            if (lines_[pos_].comment || IsBlank(lines_[pos_].text)) continue;
            if (!headed) {
                lastData = pos_;
                continue;
            }
            headed = false;
            std::string s = SectionOf(pos_);
            if (runStart != lines_.size() && s != section) flush(lastData);
            if (runStart == lines_.size()) {
                runStart = pos_;
                section = s;
            }
            lastData = pos_;
        }
        flush(lastData);
    }

    void NotKept(int line, const std::string& what) { notes_.push_back("line " + FormatInt(line) + ": " + what); }

    // The first comment line at or after from, before end, that contains text.
    size_t FindComment(size_t from, size_t end, const char* text) const {
        for (size_t i = from; i < end; ++i)
            if (lines_[i].comment && lines_[i].text.find(text) != std::string::npos) return i;
        return end;
    }
    size_t FindData(size_t from, size_t end, const char* text) const {
        for (size_t i = from; i < end; ++i)
            if (!lines_[i].comment && lines_[i].text.find(text) != std::string::npos) return i;
        return end;
    }

    std::string text_;  // every line's text, one after another; lines_ look into it
    std::vector<Line> lines_;
    std::vector<Token> toks_;  // the tokens of the line being read, reused line after line
    size_t pos_ = 0;
    PcrError error_;
    std::vector<std::string> notes_;
    std::vector<std::string> extraNoted_;
};

void ReadFileNames(Reader& r, size_t end, PcrDocument& doc) {
    doc.hasFileNames = false;
    for (size_t i = 0; i < end; ++i) {
        const std::string_view t = r.lines_[i].text;
        if (!r.lines_[i].comment) continue;
        if (t.rfind(kFilesPrefix, 0) == 0) {
            std::string rest(t.substr(std::strlen(kFilesPrefix)));
            size_t mid = rest.find(kFilesMiddle);
            if (mid == std::string::npos) {
                doc.datFile = Trim(rest);
            } else {
                doc.datFile = rest.substr(0, mid);
                doc.pcrFile = rest.substr(mid + std::strlen(kFilesMiddle));
            }
            doc.hasFileNames = true;
            return;
        }
        size_t p = t.find("PCR-file:");
        if (p != std::string::npos) {
            doc.pcrFile = Trim(t.substr(p + 9));
            doc.hasFileNames = true;
            return;
        }
    }
}

void ReadPoints(Reader& r, int32_t count, std::vector<PcrPoint>& points, bool withCode, const char* what) {
    for (int32_t k = 0; k < count; ++k) {
        const Line& line = r.Take(r.lines_.size(),
                                  [&] { return std::string(what) + " " + FormatInt(k + 1) + " of " + FormatInt(count); });
        std::vector<Token>& toks = r.toks_;
        Tokens(ValuePart(line.text), toks);
        size_t n = 0;
        while (n < toks.size() && IsNumber(toks[n].text)) ++n;
        if (n < 2)
            r.Fail(line.number, std::string("2 numbers expected (") + what + "), found " +
                                    FormatInt(static_cast<int32_t>(n)));
        PcrPoint p{ReadReal(toks[0].text), ReadReal(toks[1].text), 0};
        if (withCode && n >= 3) p.code = ReadReal(toks[2].text);
        points.push_back(p);
    }
}

// Whether a line's first token is no number: only its first word is split.
bool LooksLikeLabel(Reader& r, const Line& line) {
    const std::string_view s = ValuePart(line.text);
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return false;
    Tokens(s.substr(b, s.find_first_of(" \t", b) - b), r.toks_);
    return !r.toks_.empty() && !IsNumber(r.toks_[0].text);
}

void ReadAtoms(Reader& r, PcrPhase& ph, int k, size_t end, bool magnetic) {
    const std::string phase = "phase " + FormatInt(k) + ": ";
    bool extras = false, flags = false;
    std::vector<Token> toks;  // an atom line's; the rows read below use the reader's own
    for (int32_t n = 1; n <= ph.nat; ++n) {
        const Line& line = r.Take(end, [&] { return "atom " + FormatInt(n) + " of phase " + FormatInt(k); });
        Tokens(ValuePart(line.text), toks);
        // A type that reads as a number is the first coordinate of an atom without a type:
        // taking it as the type would shift every value of the line by one column.
        if (toks.size() < 2 || IsNumber(toks[0].text) || IsNumber(toks[1].text))
            r.Fail(line.number, "atom " + FormatInt(n) + " of phase " + FormatInt(k) +
                                    " expected: a line that starts with its label and type");
        PcrAtom atom;
        atom.label = std::string(toks[0].text);
        atom.type = std::string(toks[1].text);
        const size_t skip = magnetic ? 4 : 2;  // label, type (and Mag, Vek)
        r.ReadRow(AtomLine(), atom, end, &line, &toks, skip);
        if (atom.in || atom.fin || atom.nt || atom.spc) flags = true;
        r.ReadRow(AtomCodeLine(), atom, end);
        // Anisotropic and magnetic atoms carry further lines up to the next atom.
        while (true) {
            const size_t from = r.pos_;
            size_t i = r.NextData(end, false);
            r.pos_ = from;
            if (i >= end || LooksLikeLabel(r, r.lines_[i])) break;
            if (r.FindComment(from, i, "Profile Parameters") < i) break;
            extras = true;
            r.pos_ = i + 1;
        }
        ph.atoms.push_back(std::move(atom));
    }
    if (magnetic) r.notes_.push_back(phase + "the magnetic atom parameters (Mag, Vek, moments)");
    if (extras) r.notes_.push_back(phase + "anisotropic or magnetic atom lines");
    if (flags) r.notes_.push_back(phase + "the atom columns In, Fin, N_t and Spc");
}

void ReadPhase(Reader& r, PcrPhase& ph, int k, size_t end) {
    const std::string phase = "phase " + FormatInt(k) + ": ";
    const Line& nameLine = r.Take(end, [&] { return "the name line of phase " + FormatInt(k); }, true);
    if (nameLine.text.rfind(kNamePrefix, 0) == 0)
        ph.name = nameLine.text.substr(std::strlen(kNamePrefix));
    else
        ph.name = Trim(nameLine.text);
    r.ReadRow(PhaseControlLine(), ph, end);
    if (ph.nvk != 0 && r.FindComment(r.pos_, end, "Propagation vectors") < end) {
        r.NotKept(r.LineAt(r.pos_ - 1), phase + "propagation vectors (Nvk = " + FormatInt(ph.nvk) + "; Nvk is set to 0)");
        ph.nvk = 0;
    }
    if (ph.atz != 0) r.NotKept(r.LineAt(r.pos_ - 1), phase + "ATZ (this program writes 0.00 in its place)");
    if (ph.nat < 0 || ph.nat > 100)
        r.Fail(r.LineAt(r.pos_ - 1), "Nat from 0 to 100 expected, found " + FormatInt(ph.nat));
    if (ph.more != 0) {
        // The More lines run up to the space-group line, which FullProf marks with "<--".
        size_t sg = r.FindData(r.pos_, end, "<--");
        size_t stop = sg;
        if (sg == end) {
            r.NextData(end, false);
            stop = std::min(end, r.pos_ + 1);
        }
        r.notes_.push_back(phase + "the More lines (More = " + FormatInt(ph.more) + ")");
        size_t keep = r.notes_.size();
        r.SkipTo(stop, phase);
        r.notes_.resize(keep);
    }
    const Line& sg = r.Take(end, [&] { return "the space-group line of phase " + FormatInt(k); }, true);
    const std::string_view t = sg.text;
    const size_t suffix = std::strlen(kSpaceGroupSuffix);
    if (t.size() >= suffix + 1 && t[0] == ' ' && t.compare(t.size() - suffix, suffix, kSpaceGroupSuffix) == 0)
        ph.spaceGroup = t.substr(1, t.size() - suffix - 1);
    else
        ph.spaceGroup = Trim(t.substr(0, t.find("<--")));
    // Symmetry blocks and the like stand between the space group and the atom heading.
    size_t atomHeading = r.FindComment(r.pos_, end, "!Atom");
    bool magnetic = false;
    if (atomHeading < end) {
        r.SkipTo(atomHeading, phase);
        magnetic = r.lines_[atomHeading].text.find("Mag") != std::string::npos;
    }
    ReadAtoms(r, ph, k, end, magnetic);
    size_t profile = r.FindComment(r.pos_, end, "Profile Parameters");
    if (profile < end) r.SkipTo(profile, phase);
    for (size_t i = 0; i < PhaseProfileLines().size(); ++i) r.ReadRow(PhaseProfileLines()[i], ph, end);
    r.SkipTo(end, phase);
}

void ReadAll(Reader& r, PcrDocument& doc) {
    const size_t all = r.lines_.size();
    // The multi-pattern layout names NPATT on a line of its own right after the title.
    int dataLines = 0;
    for (const Line& l : r.lines_) {
        if (l.comment) continue;
        if (++dataLines > 3) break;
        if (dataLines == 1) continue;  // the title
        const size_t b = l.text.find_first_not_of(" \t");
        if (b != std::string::npos && l.text.compare(b, 5, "NPATT") == 0 &&
            (b + 5 == l.text.size() || l.text[b + 5] == ' ' || l.text[b + 5] == '\t'))
            r.Refuse("It is a multi-pattern file (NPATT). Quorvane opens single-pattern files only.");
    }
    const Line& title = r.Take(all, [] { return std::string("the title line"); }, true);
    if (title.text.rfind(kTitlePrefix, 0) == 0)
        doc.comment = title.text.substr(std::strlen(kTitlePrefix));
    else if (title.text == "COMM")
        doc.comment.clear();
    else
        doc.comment = title.text;
    const size_t control = r.NextData(all, false);
    ReadFileNames(r, control, doc);
    r.ReadRow(ControlLine1(), doc, all);
    if (doc.job < 0)
        r.Refuse("It is a time-of-flight file (Job = " + FormatInt(doc.job) +
                 "). Quorvane opens constant-wavelength files only.");
    if (doc.cry != 0)
        r.Refuse("It is a single-crystal or integrated-intensity file (Cry = " + FormatInt(doc.cry) +
                 "). Quorvane opens powder files only.");
    if (doc.nph < 1 || doc.nph > 8)
        r.Fail(r.LineAt(r.pos_ - 1), "Nph from 1 to 8 expected, found " + FormatInt(doc.nph));
    // Where the lines that a code announces are not kept, the code is set to 0 so that the
    // file saved is one FullProf reads.
    const int controlLine = r.LineAt(r.pos_ - 1);
    if (doc.opt != 0) r.NotKept(controlLine, "Opt = " + FormatInt(doc.opt));
    if (doc.res != 0) {
        // FullProf puts the resolution file's name here; a file saved by this program has none.
        size_t i = r.NextData(all, false);
        std::vector<Token> toks = i < all ? Tokens(ValuePart(r.lines_[i].text)) : std::vector<Token>();
        if (i < all && (toks.empty() || !IsNumber(toks[0].text))) {
            r.NotKept(r.lines_[i].number, "the resolution-file line (Res = " + FormatInt(doc.res) + "; Res is set to 0)");
            doc.res = 0;
            ++r.pos_;
        }
    }
    if (doc.nre != 0 && r.FindComment(0, all, "Limits for selected parameters") < all) {
        r.NotKept(controlLine, "limits for selected parameters (Nre = " + FormatInt(doc.nre) + "; Nre is set to 0)");
        doc.nre = 0;
    }
    r.ReadRow(ControlLine2(), doc, all);
    r.ReadRow(WavelengthLine(), doc, all);

    if (doc.ratio < 0 && r.FindComment(r.pos_, all, "Additional U,V,W") < all) {
        r.NotKept(r.LineAt(r.pos_ - 1), "the additional U,V,W lines of the second wavelength (Ratio < 0; Ratio is set to " +
                                            FormatFixed(-doc.ratio, 4) + ")");
        doc.ratio = -doc.ratio;
    }
    r.ReadRow(RefinementLine(), doc, all);
    if (doc.nba > 0) ReadPoints(r, doc.nba, doc.background, true, "background point");
    if (doc.nex > 0) ReadPoints(r, doc.nex, doc.excluded, false, "excluded region");
    // Anything before the marked refined-parameter line (scattering-factor sets) is not kept.
    size_t zeroHeading = r.FindComment(r.pos_, all, "Zero");
    size_t refined = r.FindData(r.pos_, zeroHeading, "Number of refined");
    if (refined < zeroHeading) {
        const size_t notes = r.notes_.size();
        r.SkipTo(refined);
        if (r.notes_.size() > notes && doc.nsc != 0) {
            r.notes_.push_back("scattering-factor sets (Nsc = " + FormatInt(doc.nsc) + "; Nsc is set to 0)");
            doc.nsc = 0;
        }
    }
    r.ReadRow(RefinedParametersLine(), doc, all);
    r.ReadRow(ZeroLine(), doc, all);
    if (doc.zeroMore != 0) r.NotKept(r.LineAt(r.pos_ - 1), "MORE = " + FormatInt(doc.zeroMore) + " on the zero-point line");
    const size_t firstPhase = r.FindComment(r.pos_, all, "Data for PHASE");
    if (firstPhase == all) r.Fail(r.LastLine() + 1, "the phase block (\"!  Data for PHASE number: 1\") expected");
    if (doc.nba == 0) {
        // The two last data lines before the first phase: coefficients and codes.
        std::vector<size_t> data;
        for (size_t i = r.pos_; i < firstPhase; ++i)
            if (!r.lines_[i].comment && !IsBlank(r.lines_[i].text)) data.push_back(i);
        if (data.size() < 2)
            r.Fail(r.LineAt(firstPhase), "the background coefficient and code lines expected before the first phase");
        r.SkipTo(data[data.size() - 2]);
        r.ReadRow(BackgroundCoefficientLine(), doc, firstPhase);
        r.ReadRow(BackgroundCodeLine(), doc, firstPhase);
    } else if (doc.nba < 0) {
        const size_t notes = r.notes_.size();
        r.SkipTo(firstPhase, "background kind Nba = " + FormatInt(doc.nba) + " (Nba is set to 0, a flat background): ");
        if (r.notes_.size() > notes) doc.nba = 0;
    }
    r.SkipTo(firstPhase);
    std::vector<size_t> starts;
    for (size_t i = firstPhase; i < all; i = r.FindComment(i + 1, all, "Data for PHASE")) starts.push_back(i);
    if (starts.size() < static_cast<size_t>(doc.nph))
        r.Fail(r.LastLine() + 1, "the block of phase " + FormatInt(static_cast<int32_t>(starts.size()) + 1) +
                                     " of " + FormatInt(doc.nph) + " expected");
    for (int32_t k = 1; k <= doc.nph; ++k) {
        const size_t begin = starts[static_cast<size_t>(k - 1)];
        const size_t end = static_cast<size_t>(k) < starts.size() && k < doc.nph ? starts[static_cast<size_t>(k)] : all;
        r.pos_ = begin;
        PcrPhase ph;
        ReadPhase(r, ph, k, end);
        doc.phases.push_back(std::move(ph));
    }
}

}  // namespace

std::string PcrError::Text() const {
    if (refused) return message;
    return "line " + FormatInt(line) + ": " + message;
}

PcrReadResult ReadPcr(std::istream& in) {
    PcrReadResult result;
    std::string all;
    std::vector<Reader::Span> lines;
    TextReader reader(in);
    std::string text;
    constexpr size_t kMaxBytes = 16u << 20;
    size_t bytes = 0;
    int number = 0;
    // Lines are read through a buffer just larger than the limit, so that a file without
    // line ends is refused at the limit instead of being read whole first.
    while (reader.ReadLine(text, kMaxBytes + 2)) {
        ++number;
        bytes += text.size();
        if (bytes > kMaxBytes) {
            result.error = {number, false, "the file is larger than 16 MB, more than any PCR file holds"};
            return result;
        }
        if (!text.empty() && text.back() == '\n') text.pop_back();
        // A NUL ends a line's text, as it ends every text this program writes.
        if (const size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
        const size_t first = text.find_first_not_of(" \t");
        const bool comment = first != std::string::npos && text[first] == '!';
        lines.push_back({number, all.size(), text.size(), comment});
        all += text;
    }
    Reader r(std::move(all), lines);
    try {
        ReadAll(r, result.document);
    } catch (const PcrError& e) {
        result.error = e;
        return result;
    }
    result.document.notKept = std::move(r.notes_);
    result.ok = true;
    return result;
}

void WritePcrGlobal(const PcrDocument& doc, TextSink& out) {
    std::string s;
    s.reserve(4096 + 32 * (doc.background.size() + doc.excluded.size()));
    AppendFormat(s, "COMM %s\n", {std::string_view(doc.comment)});
    AppendFormat(s, "! Files => DAT-file: %s,  PCR-file: %s\n",
                 {std::string_view(doc.datFile), std::string_view(doc.pcrFile)});
    AppendRow(ControlLine1(), doc, s);
    AppendRow(ControlLine2(), doc, s);
    AppendRow(WavelengthLine(), doc, s);
    AppendRow(RefinementLine(), doc, s);
    AppendPoints(doc.background, doc.nba, kBackgroundHeading, s);
    AppendPoints(doc.excluded, doc.nex, kExcludedHeading, s);
    AppendRow(RefinedParametersLine(), doc, s);
    AppendRow(ZeroLine(), doc, s);
    if (doc.nba == 0) {
        AppendRow(BackgroundCoefficientLine(), doc, s);
        AppendRow(BackgroundCodeLine(), doc, s);
    }
    out.Write(s);
}

void WritePcrPhase(const PcrPhase& ph, int k, TextSink& out) {
    static const ParsedFormat kHeading(kPhaseHeading), kName("\nName: %s\n!\n"),
        kSpaceGroup(" %s            <--Space group symbol\n"), kLabelType("%s    %s");
    std::string s;
    s.reserve(4096 + 160 * ph.atoms.size());
    kHeading.Append(s, {k, k});
    kName.Append(s, {std::string_view(ph.name)});
    AppendRow(PhaseControlLine(), ph, s);
    kSpaceGroup.Append(s, {std::string_view(ph.spaceGroup)});
    s += kAtomHeading;
    for (const PcrAtom& a : ph.atoms) {
        kLabelType.Append(s, {std::string_view(a.label), std::string_view(a.type)});
        AppendRow(AtomLine(), a, s);
        AppendRow(AtomCodeLine(), a, s);
    }
    for (const Row<P>& row : PhaseProfileLines()) AppendRow(row, ph, s);
    out.Write(s);
}

void WritePcr(const PcrDocument& doc, TextSink& out) {
    WritePcrGlobal(doc, out);
    int k = 0;
    for (const PcrPhase& ph : doc.phases) WritePcrPhase(ph, ++k, out);
}

namespace {

template <class T>
bool FindFormat(const Row<T>& row, const std::string& name, int& decimals, bool& exponent, bool& written) {
    for (const Col<T>& c : row.cols) {
        if (name != c.name || !(c.fmt ? c.fmt : c.altFmt)) continue;
        written = c.fmt != nullptr;
        std::string_view f = c.fmt ? c.fmt : c.altFmt;
        size_t p = f.find('%');
        size_t dot = f.find('.', p);
        size_t conv = f.find_first_of("dfEs", p);
        if (dot == std::string_view::npos || conv == std::string_view::npos || dot > conv || f[conv] == 'd') return false;
        decimals = ReadInt(f.substr(dot + 1));
        exponent = f[conv] == 'E';
        return true;
    }
    return false;
}

}  // namespace

bool PcrColumnFormat(const std::string& name, int& decimals, bool& exponent, bool* written) {
    bool w = false;
    bool found = false;
    for (const Row<D>* row : {&ControlLine1(), &ControlLine2(), &WavelengthLine(), &RefinementLine(), &ZeroLine()})
        found = found || FindFormat(*row, name, decimals, exponent, w);
    found = found || FindFormat(PhaseControlLine(), name, decimals, exponent, w);
    for (const Row<P>& row : PhaseProfileLines()) found = found || FindFormat(row, name, decimals, exponent, w);
    found = found || FindFormat(AtomLine(), name, decimals, exponent, w);
    if (found && written) *written = w;
    return found;
}

}  // namespace qv
