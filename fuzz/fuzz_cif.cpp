// The CIF import from fuzzed bytes, through the window: read, apply to the phase shown,
// store and show it. After every import the window must be consistent: the atom table
// sized by Nat, never beyond 100 atoms, every stored atom with finite values, and a
// failed import leaving the phase as it was. Nothing may escape but a number error.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "form1.h"
#include "numtext.h"

namespace {

struct Host : qv::IHost {
    int pick = 0;
    bool RunOpenDialog(qv::TFileDialog&) override { return false; }
    bool RunSaveDialog(qv::TFileDialog&) override { return false; }
    void Warning(const std::string&, const std::string&) override {}
    void Information(const std::string&, const std::string&) override {}
    void ErrorBox(const std::string&) override {}
    int ChooseItem(const std::string&, const std::string&, const std::vector<std::string>& items) override {
        return items.empty() ? -1 : pick % static_cast<int>(items.size() + 1) - 1;  // sometimes cancels
    }
};

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Host host;
    host.pick = size ? data[size - 1] : 0;
    qv::TForm1 f(host);
    const std::string name = f.Edit37.Text();
    bool imported = false;
    try {
        imported = f.ImportCif(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.cif");
    } catch (const qv::ENumError&) {
    }
    int n = qv::ReadInt(qv::ReadThroughBuffer(f.Edit38.Text(), 5));
    Check(n >= 0 && n <= 100);
    Check(f.StringGrid3.RowCount() == std::max(n, 1) + 1);
    const qv::TPhaseData& p = f.FPhases[1];
    if (imported) {
        Check(p.Nat == n && n >= 1);
        for (int i = 0; i < p.Nat; ++i) {
            const qv::TAtomData& a = p.Atoms[static_cast<size_t>(i)];
            for (float v : {a.X, a.Y, a.Z, a.Biso, a.Occ}) Check(std::isfinite(v));
        }
    } else {
        Check(p.Nat == 0 && f.Edit37.Text() == name && f.StringGrid3.RowCount() == 2);
    }
    return 0;
}
