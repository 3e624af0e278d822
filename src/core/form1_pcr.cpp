// TForm1: the PCR writer. The layout is data: column tables walked by one loop.
#include <vector>

#include "form1.h"
#include "numtext.h"
#include "textsink.h"

namespace qv {

namespace {

enum class Col {
    Literal,     // fmt written as it stands
    Text,        // the field's text through "%s"
    Integer,     // the field's text by the integer rule
    Real,        // the field's text by the real rule, narrowed to single precision
    Choice,      // the selected index mapped to a code
    Wavelength,  // a choice whose "none" writes the typed wavelength
};

struct Column {
    Col kind;
    const char* control;
    const char* fmt;
    // Choice fields: codes[i] for item i when given, else fmt with index + add.
    std::vector<const char*> codes = {};
    int add = 0;
    const char* none = "";
};

// A field is read through 100 bytes by every column.
constexpr size_t kFieldBuffer = 100;

Column Lit(const char* text) { return {Col::Literal, "", text}; }
Column Txt(const char* control, const char* fmt) { return {Col::Text, control, fmt}; }
Column Int(const char* control, const char* fmt) { return {Col::Integer, control, fmt}; }
Column Real(const char* control, const char* fmt) { return {Col::Real, control, fmt}; }
Column Pick(const char* control, int add, const char* none, const char* fmt = "  %d ") {
    return {Col::Choice, control, fmt, {}, add, none};
}
Column Codes(const char* control, std::vector<const char*> codes, const char* none) {
    return {Col::Choice, control, "", std::move(codes), 0, none};
}

const std::vector<Column>& HeaderAndControls() {
    static const std::vector<Column> cols = {
        Txt("Edit1", "COMM %s\n"),
        Txt("Edit2", "! Files => DAT-file: %s,  "),
        Txt("Edit3", "PCR-file: %s\n"),
        Lit("!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Aut\n"),
        Codes("ComboBox1", {"  0 ", "  1 ", "  2 ", "  3 ", " -1 ", " -3 "}, "  0 "),
        Pick("ComboBox2", 0, "  6 "),
        Pick("ComboBox3", 1, "  1 "),
        Int("Edit4", "  %d "),
        Int("Edit5", "  %d "),
        Int("Edit6", "  %d "),
        Pick("ComboBox4", 0, "  1 "),
        Pick("ComboBox5", 1, "  1 "),
        Pick("ComboBox6", 0, "  0 "),
        Pick("ComboBox7", 0, "  0 "),
        Pick("ComboBox8", 0, "  1 "),
        Pick("ComboBox9", 0, "  0 "),
        Int("Edit7", "  %d "),
        Int("Edit8", "  %d "),
        Int("Edit9", "  %d "),
        Pick("ComboBox10", 0, "  0 "),
        Pick("ComboBox11", 0, "  0 "),
        Int("Edit10", "  %d\n!\n"),
        Lit("!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"),
        Pick("ComboBox12", 0, "  0 "),
        Pick("ComboBox13", 0, "  0 "),
        Pick("ComboBox14", 0, "  0 "),
        Codes("ComboBox15", {"  0 ", "  2 "}, "  0 "),
        Codes("ComboBox16", {"  1 ", "  2 "}, "  1 "),
        Int("Edit11", "  %d "),
        Int("Edit12", "  %d "),
        Int("Edit13", "  %d "),
        Int("Edit14", "  %d "),
        Pick("ComboBox17", 1, "  1 "),
        Pick("ComboBox18", 0, "  0 "),
        Pick("ComboBox19", 0, "  0 "),
        Pick("ComboBox20", 0, "  0 "),
        Codes("ComboBox21", {"  0 ", "  1 ", "  2 ", " -2 ", "  3 ", "  4 ", "  5 "}, "  0 "),
        Pick("ComboBox22", 0, "  0 "),
        Pick("ComboBox23", 0, "  0 "),
        Pick("ComboBox24", 0, "  0\n!\n", "  %d\n!\n"),
        Lit("! lambda1 Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz ->Patt# 1\n"),
        {Col::Wavelength, "ComboBox25", " %1.6f", {" 0.709300", " 1.540562", " 1.788965", " 2.289700"}},
        {Col::Wavelength, "ComboBox26", " %1.6f",
         {" 0.709300 ", " 0.713590 ", " 1.540562 ", " 1.544390 ", " 1.788965 ", " 1.792850 ", " 2.289700 ",
          " 2.293606 "}},
        Real("Edit15", "  %1.4f "),
        Real("Edit16", "  %3.3f "),
        Real("Edit17", "  %1.4f "),
        Real("Edit18", "  %1.4f "),
        Real("Edit19", "  %1.4f "),
        Real("Edit20", "  %2.2f "),
        Real("Edit21", "  %1.4f\n"),
        Lit("!\n!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0\n"),
        Int("Edit22", " %d  "),
        Real("Edit23", " %1.2f "),
        Real("Edit24", " %1.2f "),
        Real("Edit25", " %1.2f "),
        Real("Edit26", " %1.2f "),
        Real("Edit27", " %1.2f   "),
        Real("Edit28", "  %3.4f  "),
        Real("Edit29", "  %3.4f  "),
        Real("Edit30", "  %3.4f  "),
        Real("Edit31", "  %0.3f "),
        Real("Edit32", "  %3.3f\n!"),
    };
    return cols;
}

const std::vector<Column>& ZeroPoint() {
    static const std::vector<Column> cols = {
        Lit("!\n     0      !Number of refined parameters\n"),
        Lit("!\n!  Zero    Code    Sycos    Code   Sysin    Code  Lambda     Code MORE ->Patt# 1\n"),
        Real("Edit33", "  %1.5f   0.00 "),
        Real("Edit34", "  %1.5f   0.00 "),
        Real("Edit35", "  %1.5f   0.00 "),
        Real("Edit36", "  %1.5f   0.00   0 "),
    };
    return cols;
}

const char* const kBackgroundCoefficients =
    "\n!  Background coefficients/codes  for Pattern#  1\n"
    "  0.0000      0.0000      0.0000      0.0000      0.0000      0.0000\n"
    "   0.000       0.000       0.000       0.000       0.000       0.000";

const std::vector<Column>& PhaseControls() {
    static const std::vector<Column> cols = {
        Txt("Edit37", "\nName: %s\n!\n"),
        Lit("!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth     ATZ   Nvk Npr More\n"),
        Int("Edit38", " %d "),
        Int("Edit39", " %d "),
        Int("Edit40", " %d "),
        Real("Edit41", " %1.1f"),
        Real("Edit42", " %1.1f"),
        Real("Edit43", " %1.1f "),
        Int("Edit44", "  %d "),
        Int("Edit45", " %d "),
        Int("Edit46", " %d "),
        Int("Edit47", " %d "),
        Int("Edit48", " %d    0.00  "),
        Int("Edit50", " %d "),
        Int("Edit51", " %d   0\n!\n"),
        Txt("Edit52", " %s            <--Space group symbol\n"),
        Lit("!Atom Typ       X        Y        Z     Biso      Occ     In Fin N_t Spc /Codes\n"),
    };
    return cols;
}

const std::vector<Column>& PhaseProfile() {
    static const std::vector<Column> cols = {
        Lit("!-------> Profile Parameters for Pattern #  1\n"),
        Lit("!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model\n"),
        Real("Edit59", " %1.5E "),
        Real("Edit60", " %1.5f "),
        Real("Edit61", " %1.5f "),
        Real("Edit62", " %1.5f "),
        Real("Edit63", " %1.5f  "),
        Real("Edit64", " %1.5f     "),
        Int("Edit65", " %d\n"),
        Lit("    0.00000    0.000     0.000     0.000     0.000     0.000\n"),
        Lit("!       U         V          W           X          Y        GauSiz   LorSiz Size-Model\n"),
        Real("Edit66", " %1.6f  "),
        Real("Edit67", " %1.6f  "),
        Real("Edit68", " %1.6f  "),
        Real("Edit69", " %1.6f  "),
        Real("Edit70", " %1.6f  "),
        Real("Edit71", " %1.6f  "),
        Real("Edit72", " %1.6f  "),
        Int("Edit73", " %d\n"),
        Lit("    0.000    0.000     0.000      0.000      0.000      0.000      0.000\n"),
        Lit("!     a          b         c        alpha      beta       gamma\n"),
        Real("Edit53", " %1.6f  "),
        Real("Edit54", " %1.6f  "),
        Real("Edit55", " %1.6f  "),
        Real("Edit56", " %3.6f  "),
        Real("Edit57", " %3.6f  "),
        Real("Edit58", " %1.6f\n"),
        Lit("   0.00000   0.00000   0.00000    0.00000    0.00000    0.00000\n"),
        Lit("!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4  \n"),
        Real("Edit74", " %1.5f "),
        Real("Edit75", " %1.5f "),
        Real("Edit76", " %1.5f "),
        Real("Edit77", " %1.5f "),
        Real("Edit78", " %1.5f "),
        Real("Edit79", " %1.5f\n"),
        Lit("    0.00     0.00     0.00     0.00     0.00     0.00"),
    };
    return cols;
}

std::string_view FieldText(TForm1& form, const char* control) {
    if (TEdit* e = form.FindEdit(control)) return ReadThroughBuffer(e->Text(), kFieldBuffer);
    return ReadThroughBuffer(form.FindComboBox(control)->Text(), kFieldBuffer);
}

void WriteColumns(TForm1& form, TextSink& out, const std::vector<Column>& cols) {
    for (const Column& c : cols) {
        switch (c.kind) {
        case Col::Literal: out.Write(c.fmt); break;
        case Col::Text: out.Write(Format(c.fmt, {FieldText(form, c.control)})); break;
        case Col::Integer: out.Write(Format(c.fmt, {ReadInt(FieldText(form, c.control))})); break;
        case Col::Real: {
            const float value = NarrowToSingle(ReadReal(FieldText(form, c.control)));
            out.Write(Format(c.fmt, {static_cast<double>(value)}));
            break;
        }
        case Col::Choice:
        case Col::Wavelength: {
            const int i = form.FindComboBox(c.control)->ItemIndex();
            if (i < 0 && c.kind == Col::Wavelength)
                out.Write(Format(c.fmt, {ReadReal(FieldText(form, c.control))}));
            else if (i < 0)
                out.Write(c.none);
            else if (!c.codes.empty())
                out.Write(c.codes.at(static_cast<size_t>(i)));
            else
                out.Write(Format(c.fmt, {i + c.add}));
            break;
        }
        }
    }
}

void WritePoints(TextSink& out, const TEdit& count, const TStringGrid& grid, const char* heading) {
    const int n = ReadInt(ReadThroughBuffer(count.Text(), kFieldBuffer));
    if (n == 0) return;
    out.Write(heading);
    for (int r = 0; r < n; ++r)  // counts up to n - 1 only: no count can make it wrap
        out.Write(Format("%.3f   %.3f\n", {ReadReal(grid.Cell(1, r + 1)), ReadReal(grid.Cell(2, r + 1))}));
    out.Write("!");
}

}  // namespace

int TForm1::WriteGlobalSections(TextSink& out) {
    WriteColumns(*this, out, HeaderAndControls());
    WritePoints(out, Edit4, StringGrid2, "\n! Background points\n");
    WritePoints(out, Edit5, StringGrid1, "\n! Excluded regions\n");
    WriteColumns(*this, out, ZeroPoint());
    if (ReadInt(ReadThroughBuffer(Edit4.Text(), kFieldBuffer)) == 0) out.Write(kBackgroundCoefficients);
    return PhaseCount();
}

void TForm1::WritePhaseBlock(TextSink& out, int k) {
    out.Write(Format("\n!-------------------------------------------------------------------------------\n"
                     "!  Data for PHASE number:   %d  ==> Current R_Bragg for Pattern#  %d:     0.00\n"
                     "!-------------------------------------------------------------------------------",
                     {k, k}));
    WriteColumns(*this, out, PhaseControls());
    const int nat = ReadInt(ReadThroughBuffer(Edit38.Text(), kFieldBuffer));
    const TStringGrid& g = StringGrid3;
    for (int r = 1; r <= nat; ++r) {
        out.Write(Format("%s    %s     %1.5f  %1.5f  %1.5f  %1.5f  %1.5f   0   0   0    0\n",
                         {g.Cell(1, r), g.Cell(2, r), ReadReal(g.Cell(3, r)), ReadReal(g.Cell(4, r)),
                          ReadReal(g.Cell(5, r)), ReadReal(g.Cell(6, r)), ReadReal(g.Cell(7, r))}));
        out.Write("             0.00     0.00     0.00    0.00     0.00\n");
    }
    WriteColumns(*this, out, PhaseProfile());
}

void TForm1::WritePcr(TextSink& out) {
    const int n = WriteGlobalSections(out);
    for (int k = 1; k <= n; ++k) {
        SelectPhase(k);
        WritePhaseBlock(out, k);
    }
}

}  // namespace qv
