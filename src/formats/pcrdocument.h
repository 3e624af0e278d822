// A FullProf PCR control file as a plain document in the form's terms, and the free
// functions that read and write it through one layout table (pcrlayout.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace qv {

class TextSink;

// Refinement codes of one line, in column order; unused places stay 0.
using PcrCodes = std::array<double, 8>;

struct PcrPoint {
    double a = 0, b = 0;  // 2theta and intensity, or the two limits of a region
    double code = 0;      // background points only
};

struct PcrAtom {
    std::string label, type;
    double x = 0, y = 0, z = 0, biso = 0, occ = 0;
    int32_t in = 0, fin = 0, nt = 0, spc = 0;  // read, written back as 0
    PcrCodes codes{};                            // X Y Z Biso Occ
};

struct PcrPhase {
    std::string name, spaceGroup;
    int32_t nat = 0, dis = 0, ang = 0;
    double pr1 = 0, pr2 = 0, pr3 = 1;
    int32_t jbt = 0, irf = 0, isy = 0, str = 0, furth = 0;
    double atz = 0;
    int32_t nvk = 0, npr = 5, more = 0;
    std::vector<PcrAtom> atoms;
    double scale = 0.00001, shape1 = 0.5, bov = 0, str1 = 0, str2 = 0, str3 = 0;
    int32_t strainModel = 0;
    double u = 0, v = 0, w = 0.015, x = 0, y = 0, gausSiz = 0, lorSiz = 0;
    int32_t sizeModel = 0;
    double a = 1, b = 1, c = 1, alpha = 90, beta = 90, gamma = 90;
    double pref1 = 1, pref2 = 0, asy1 = 0, asy2 = 0, asy3 = 0, asy4 = 0;
    PcrCodes scaleCodes{}, profileCodes{}, cellCodes{}, prefCodes{};
};

struct PcrDocument {
    std::string comment, datFile, pcrFile;
    bool hasFileNames = true;  // false: the file named neither; the PCR name comes from its path
    // First control line.
    int32_t job = 0, npr = 6, nph = 1, nba = 0, nex = 0, nsc = 0, nor = 1, dum = 1, iwg = 0, ilo = 0, ias = 1,
            res = 0, ste = 0, nre = 0, cry = 0, uni = 0, cor = 0, opt = 0, aut = 0;
    // Second control line.
    int32_t ipr = 0, ppl = 0, ioc = 0, mat = 0, pcr = 1, ls1 = 0, ls2 = 0, ls3 = 0, nli = 0, prf = 1, ins = 0,
            rpa = 0, sym = 0, hkl = 0, fou = 0, sho = 0, ana = 0;
    // Wavelengths and instrument. lambda2Listed: the second wavelength in the layout of a
    // list pick (one blank after it).
    double lambda1 = 1.540562, lambda2 = 1.544390;
    bool lambda2Listed = false;
    double ratio = 0.5, bkpos = 40, wdt = 4, cthm = 0, muR = 0, asyLim = 60, rpolarz = 0.5;
    // Refinement control.
    int32_t ncy = 1;
    double eps = 0.3, rAt = 0.99, rAn = 0.99, rPr = 0.99, rGl = 0.99, thmin = 10, step = 0.05, thmax = 150,
           psd = 0, sent0 = 0;
    std::vector<PcrPoint> background, excluded;
    int32_t refinedParameters = 0;
    double zero = 0, sycos = 0, sysin = 0, lambda = 0;
    int32_t zeroMore = 0;  // read, written back as 0
    PcrCodes zeroCodes{};  // Zero Sycos Sysin Lambda
    // The six-coefficient polynomial background, written when there are no background points.
    std::array<double, 8> bgCoefficients{};
    PcrCodes bgCodes{};
    std::vector<PcrPhase> phases;
    // What the file holds that the document does not carry, one entry per kind, in file order.
    std::vector<std::string> notKept;
};

// Why a file could not be read. refused: a kind of file the document cannot represent
// (message says which); otherwise line is where reading stopped and message what was
// expected there.
struct PcrError {
    int line = 0;
    bool refused = false;
    std::string message;
    // "line 12: 11 numbers expected (...), found 9", or the refusal text.
    std::string Text() const;
};

struct PcrReadResult {
    bool ok = false;
    PcrDocument document;
    PcrError error;
};

// Reads a single-pattern constant-wavelength PCR file, written by this program, by
// FullProf or by hand in FullProf's commented layout. Lines end in LF or CR LF.
PcrReadResult ReadPcr(std::istream& in);

// Writes the document in this program's layout. Loops are bounded by the document's
// vectors; the count columns are written as they stand.
void WritePcr(const PcrDocument& doc, TextSink& out);
// The global part, and one phase block (numbered k from 1).
void WritePcrGlobal(const PcrDocument& doc, TextSink& out);
void WritePcrPhase(const PcrPhase& phase, int k, TextSink& out);

// How a layout column writes its value ("Thmin", "Scale"...): decimals, and whether in
// exponent form; written, when asked, tells whether the writer writes the value at all
// (a column only read, such as ATZ, is shown in that format). False for a name the layout
// does not have or a column without decimals.
bool PcrColumnFormat(const std::string& name, int& decimals, bool& exponent, bool* written = nullptr);

}  // namespace qv
