// The full window the save, open and Clear Forms benchmarks start from.
#pragma once

#include <string>

#include "form1.h"
#include "numtext.h"

// Eight phases of a hundred atoms each, both point lists at a hundred points. Another
// variant gives other values in every phase name, label, coordinate and point.
inline void FillWindow(qv::TForm1& f, int variant = 0) {
    f.ComboBox3.UserPick(7);
    for (int p = 8; p >= 1; --p) {
        f.SelectPhase(p);
        f.Edit37.SetText("phase " + std::to_string(p + variant));
        f.Edit38.SetText("100");
        for (int r = 1; r <= 100; ++r) {
            f.StringGrid3.SetCell(1, r, "A" + std::to_string(r + variant));
            f.StringGrid3.SetCell(2, r, "FE");
            for (int c = 3; c <= 5; ++c) f.StringGrid3.SetCell(c, r, qv::FormatFixed((r + variant) * 0.001 * c, 5));
        }
    }
    f.Edit4.SetText("100");
    f.Edit5.SetText("100");
    for (int r = 1; r <= 100; ++r)
        for (qv::TStringGrid* g : {&f.StringGrid1, &f.StringGrid2}) {
            g->SetCell(1, r, qv::FormatFixed((r + variant) * 1.5, 4));
            g->SetCell(2, r, qv::FormatFixed((r + variant) * 2.5, 4));
        }
}
