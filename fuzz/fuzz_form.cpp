// A sequence of form events from fuzzed bytes: typed texts, picks, cells, phase clicks,
// imports of fuzzed files, Clear Forms and saves to memory. After every event the window
// must be consistent: phase numbers in range, selectors in step, tables sized by their
// counts, and a save that either completes or stops with one of the two number errors.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "form1.h"
#include "numtext.h"
#include "textsink.h"

namespace {

struct Host : qv::IHost {
    std::string importPath;
    bool RunOpenDialog(qv::TFileDialog& d) override {
        d.FileName = importPath;
        return true;
    }
    bool RunSaveDialog(qv::TFileDialog&) override { return false; }
    void Warning(const std::string&, const std::string&) override {}
    void Information(const std::string&, const std::string&) override {}
    void ErrorBox(const std::string&) override {}
};

struct Bytes {
    const uint8_t* p;
    size_t n;
    uint8_t Next() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    std::string Text() {
        std::string s;
        for (size_t len = Next() % 12; len && n; --len) s.push_back(static_cast<char>(Next()));
        return s;
    }
};

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

int PointRows(const qv::TEdit& count) {
    int c = qv::ReadInt(qv::ReadThroughBuffer(count.Text(), 5));
    return c >= 2 ? c + 1 : 2;
}

void CheckInvariants(qv::TForm1& f) {
    Check(f.FCurrentPhase >= 1 && f.FCurrentPhase <= 8);
    Check(f.RadioGroup1.ItemIndex() >= 0 && f.RadioGroup1.ItemIndex() < 8);
    Check(f.RadioGroup1.ItemIndex() == f.RadioGroup2.ItemIndex());
    Check(f.StringGrid2.RowCount() == PointRows(f.Edit4));
    Check(f.StringGrid1.RowCount() == PointRows(f.Edit5));
    int n = qv::ReadInt(qv::ReadThroughBuffer(f.Edit38.Text(), 5));
    if (n == 0) n = 1;
    Check(n <= 100);  // a larger count is cut back to "100" by its handler
    Check(f.StringGrid3.RowCount() == std::max(n + 1, 1));
}

// Runs one handler as the front end does: a number error ends it; nothing else may escape.
template <class F>
void Event(F&& f) {
    try {
        f();
    } catch (const qv::ENumError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/quorvane-fuzz-" + std::to_string(getpid()) + ".txt";
    Host host;
    host.importPath = path;
    qv::TForm1 f(host);
    Bytes in{data, size};
    for (int events = 0; in.n && events < 64; ++events) {
        switch (in.Next() % 9) {
        case 0: {
            int which = in.Next() % 79 + 1;
            // Counts and phase fields are where the handlers are.
            if (which % 3 == 0) which = (which % 2) ? 38 : 4 + which % 2;
            std::string text = in.Text();
            Event([&] { f.Edit(which).SetText(text); });
            break;
        }
        case 1: {
            qv::TComboBox& c = f.ComboBox(in.Next() % 26 + 1);
            int item = in.Next() % static_cast<int>(c.Items().size());
            Event([&] { c.UserPick(item); });
            break;
        }
        case 2: {
            qv::TComboBox& c = f.ComboBox(in.Next() % 26 + 1);
            std::string text = in.Text();
            Event([&] { c.UserEdit(text); });
            break;
        }
        case 3: {
            qv::TStringGrid* g[] = {&f.StringGrid1, &f.StringGrid2, &f.StringGrid3};
            qv::TStringGrid& grid = *g[in.Next() % 3];
            int col = 1 + in.Next() % (grid.ColCount() - 1);
            int row = 1 + in.Next() % 120;
            std::string text = in.Text();
            grid.SetCell(col, row, text);
            break;
        }
        case 4: {
            qv::TRadioGroup& r = in.Next() & 1 ? f.RadioGroup1 : f.RadioGroup2;
            int item = in.Next() % 8;
            Event([&] { r.UserChoose(item); });
            break;
        }
        case 5: {
            std::string content;
            for (size_t len = in.Next() * 4u; len && in.n; --len) content.push_back(static_cast<char>(in.Next()));
            std::ofstream(path, std::ios::binary) << content;
            Event([&] { in.Next() & 1 ? f.Button1Click() : f.Button2Click(); });
            break;
        }
        case 6: Event([&] { f.Button4Click(); }); break;
        case 7:
        case 8: {
            qv::StringSink sink(1 << 18);
            try {
                f.WritePcr(sink);
                const std::string& b = sink.Bytes();
                Check(b.rfind("COMM ", 0) == 0);
                Check(b.size() >= 2 && b.substr(b.size() - 4) == "0.00");
                Check(f.FCurrentPhase == f.PhaseCount());
            } catch (const qv::ENumError&) {
            } catch (const qv::ESinkFull&) {
            }
            break;
        }
        }
        CheckInvariants(f);
    }
    std::remove(path.c_str());
    return 0;
}
