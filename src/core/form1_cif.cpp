// TForm1: importing a crystal structure from a CIF file into the phase shown.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>

#include "catalogue.h"
#include "cifstructure.h"
#include "form1.h"
#include "numtext.h"
#include "textfile.h"

namespace qv {

namespace {

const char* const kCifTitle = "From CIF";
constexpr int kCellFields = 6;
constexpr int kAtomColumns = 7;


// The largest CIF read; a crystal structure's file is some kilobytes.
constexpr uint64_t kMaxCifBytes = uint64_t{256} << 20;

// Values the phase record holds in single precision; beyond it the store would fail.
bool FitsSingle(double v) { return std::isfinite(v) && std::fabs(v) < FLT_MAX / 2; }

}  // namespace

void TForm1::ButtonFromCifClick() {
    OpenDialogCif.Filter = "CIF files (*.cif)|*.cif|All files (*)|*";
    if (!host_.RunOpenDialog(OpenDialogCif)) return;
    const std::string path = OpenDialogCif.FileName;
    // Regular files only, opened without blocking: a named pipe or a device never hangs
    // the window.
    std::string bytes, reason;
    if (!ReadRegularFile(path, kMaxCifBytes, bytes, reason)) {
        host_.Information("Cannot read the file\n" + path + "\n" + reason, kCifTitle);
        return;
    }
    ImportCif(bytes, path);
}

bool TForm1::ImportCif(std::string_view bytes, const std::string& path) {
    // Texts from the file may hold bytes that are no UTF-8: the boxes get them as the fields do.
    auto shown = [](const std::string& s) { return Latin1ToUtf8(Utf8ToLatin1(s)); };
    const CifReadResult read = ReadCif(bytes, path, [this, &shown](const std::vector<std::string>& blocks) {
        std::vector<std::string> names;
        for (const std::string& b : blocks) names.push_back(shown(b));
        return host_.ChooseItem(kCifTitle, "The file holds several structures. Import the data block:", names);
    });
    if (read.status == CifReadResult::Status::Cancelled) return false;
    const CifStructure& cif = read.structure;
    std::string problem = read.error;
    if (read.status == CifReadResult::Status::Ok) {
        const double cell[kCellFields] = {cif.a, cif.b, cif.c, cif.alpha, cif.beta, cif.gamma};
        for (double v : cell)
            if (!FitsSingle(v)) problem = "A cell value is beyond the range a phase can hold.";
        for (const CifSite& s : cif.sites)
            for (double v : {s.x, s.y, s.z, s.biso, s.occ})
                if (!FitsSingle(v)) problem = "A value of site " + s.label + " is beyond the range a phase can hold.";
    }
    if (!problem.empty()) {
        std::string text = "Cannot import the file\n" + path + "\n" + problem;
        if (read.line > 0) text += "\n(line " + FormatInt(read.line) + ")";
        host_.Information(text + "\nThe phase was left as it was.", kCifTitle);
        return false;
    }

    // What the import changes, so that a store that fails puts it all back.
    TEdit* const cellEdits[kCellFields] = {FindEdit("Edit53"), FindEdit("Edit54"), FindEdit("Edit55"),
                                           FindEdit("Edit56"), FindEdit("Edit57"), FindEdit("Edit58")};
    TEdit& symbolEdit = *FindEdit("Edit52");
    std::vector<std::pair<TEdit*, std::string>> before;
    for (TEdit* e : {&Edit37, &Edit38, &symbolEdit}) before.emplace_back(e, e->Text());
    for (TEdit* e : cellEdits) before.emplace_back(e, e->Text());
    const int oldRows = StringGrid3.RowCount();
    const int n = std::min(static_cast<int>(cif.sites.size()), kMaxAtoms);
    const int touched = std::max(oldRows - 1, n);
    std::vector<std::string> oldCells;
    for (int r = 1; r <= touched; ++r)
        for (int c = 0; c <= kAtomColumns; ++c) oldCells.push_back(StringGrid3.Cell(c, r));

    try {
        Edit37.SetText(Utf8ToLatin1(cif.name));
        symbolEdit.SetText(Utf8ToLatin1(cif.symbol));
        const double cell[kCellFields] = {cif.a, cif.b, cif.c, cif.alpha, cif.beta, cif.gamma};
        for (int i = 0; i < kCellFields; ++i) cellEdits[i]->SetText(FormatFixed(cell[i], 6));
        // Nat first: its handler sizes the atom table, as when the user types it.
        Edit38.SetText(FormatInt(n));
        for (int r = 1; r <= n; ++r) {
            const CifSite& s = cif.sites[static_cast<size_t>(r - 1)];
            StringGrid3.SetCell(1, r, Utf8ToLatin1(s.label));
            StringGrid3.SetCell(2, r, Utf8ToLatin1(s.type));
            const double values[5] = {s.x, s.y, s.z, s.biso, s.occ};
            for (int c = 0; c < 5; ++c) StringGrid3.SetCell(3 + c, r, FormatFixed(values[c], 5));
        }
        SavePhase();
        LoadPhase(FCurrentPhase);
        // The page shows the values as typed, as after typing them, not the store's
        // single-precision rounding (107.16 would read 107.160004).
        for (int i = 0; i < kCellFields; ++i) cellEdits[i]->SetText(FormatFixed(cell[i], 6));
        for (int r = 1; r <= n; ++r) {
            const CifSite& s = cif.sites[static_cast<size_t>(r - 1)];
            const double values[5] = {s.x, s.y, s.z, s.biso, s.occ};
            for (int c = 0; c < 5; ++c) StringGrid3.SetCell(3 + c, r, FormatFixed(values[c], 5));
        }
    } catch (...) {
        for (auto& [edit, text] : before) edit->SetText(text);
        StringGrid3.SetRowCount(oldRows);
        size_t k = 0;
        for (int r = 1; r <= touched; ++r)
            for (int c = 0; c <= kAtomColumns; ++c) StringGrid3.SetCell(c, r, oldCells[k++]);
        throw;
    }
    PageControl1.SetActivePage(kPagePhases);

    std::string text = "Phase " + FormatInt(FCurrentPhase) + " was filled from data block " + shown(cif.block) +
                       " of\n" + path + "\n\nName: " + shown(cif.name) +
                       "\nSpace group: " + (cif.symbol.empty() ? "(none)" : shown(cif.symbol)) +
                       "\nCell: " + FormatFixed(cif.a, 4) + " " + FormatFixed(cif.b, 4) + " " + FormatFixed(cif.c, 4) +
                       " / " + FormatFixed(cif.alpha, 3) + " " + FormatFixed(cif.beta, 3) + " " +
                       FormatFixed(cif.gamma, 3) + "\nAtoms: " + FormatInt(n);
    std::vector<std::string> notes = cif.notes;
    if (static_cast<int>(cif.sites.size()) > n)
        notes.push_back("The file holds " + FormatInt(static_cast<int>(cif.sites.size())) + " sites; the first " +
                        FormatInt(n) + " were imported and " +
                        FormatInt(static_cast<int>(cif.sites.size()) - n) + " were left out.");
    if (!notes.empty()) {
        text += "\n\nPlease check:";
        for (const std::string& note : notes) text += "\n- " + shown(note);
    }
    host_.Information(text, kCifTitle);
    return true;
}

}  // namespace qv
