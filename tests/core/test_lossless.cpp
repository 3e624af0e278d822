// Opened files written back: unchanged files byte for byte, edits only where they stand.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "numtext.h"
#include "pcrdocument.h"
#include "textsink.h"

namespace qv {
namespace {

const std::filesystem::path kPcrCorpus = std::filesystem::path(QV_CORPUS_DIR) / "pcr";

std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

PcrReadResult Read(const std::string& text) {
    std::istringstream in(text);
    return ReadPcr(in);
}

std::string Write(const PcrDocument& doc) {
    StringSink sink;
    WritePcr(doc, sink);
    return sink.Bytes();
}

std::vector<std::filesystem::path> CorpusFiles() {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(kPcrCorpus))
        if (e.path().extension() == ".pcr") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(Lossless, EveryCorpusFileOpensAndSavesUnchangedByteForByte) {
    const auto files = CorpusFiles();
    ASSERT_GE(files.size(), 18u);
    for (const auto& f : files) {
        SCOPED_TRACE(f.filename().string());
        const std::string text = Slurp(f);
        PcrReadResult r = Read(text);
        if (!r.ok) {
            ADD_FAILURE() << r.error.Text();
            continue;
        }
        EXPECT_EQ(Write(r.document), text);
    }
}

}  // namespace
}  // namespace qv

// Through the window: every corpus file opened and saved as it is gives its own bytes;
// an edit of one value changes the one line that holds it, and the file opens with it.
#include "fakehost.h"
#include "pcrtext.h"
#include "tempdir.h"

namespace qv {
namespace {

std::vector<std::string> SplitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t p = bytes.find('\n'); p != std::string::npos; p = bytes.find('\n', start)) {
        lines.push_back(bytes.substr(start, p + 1 - start));
        start = p + 1;
    }
    lines.push_back(bytes.substr(start));
    return lines;
}

// The lines of b that differ from a, by index; the files must have as many lines.
std::vector<size_t> ChangedLines(const std::string& a, const std::string& b) {
    const auto la = SplitLines(a), lb = SplitLines(b);
    EXPECT_EQ(la.size(), lb.size());
    std::vector<size_t> changed;
    for (size_t i = 0; i < la.size() && i < lb.size(); ++i)
        if (la[i] != lb[i]) changed.push_back(i);
    return changed;
}

struct WindowEdit {
    const char* what;
    const char* control;  // an edit, or "grid:col:row"
    const char* text;
};

void SetShown(TForm1& f, const std::string& name, const std::string& text) {
    if (TEdit* e = f.FindEdit(name)) return e->SetText(text);
    const size_t a = name.find(':'), b = name.rfind(':');
    TStringGrid* g = f.FindGrid(name.substr(0, a));
    g->SetCell(std::stoi(name.substr(a + 1, b - a - 1)), std::stoi(name.substr(b + 1)), text);
}

std::string Shown(TForm1& f, const std::string& name) {
    if (TEdit* e = f.FindEdit(name)) return e->Text();
    const size_t a = name.find(':'), b = name.rfind(':');
    TStringGrid* g = f.FindGrid(name.substr(0, a));
    return g->Cell(std::stoi(name.substr(a + 1, b - a - 1)), std::stoi(name.substr(b + 1)));
}

TEST(LosslessWindow, EveryCorpusFileSavesUnchangedAndEachEditChangesOneLine) {
    const std::vector<WindowEdit> edits = {
        {"cycles", "Edit22", "42"},
        {"cell a", "Edit53", "7.654321"},
        {"atom 1 x", "StringGrid3:3:1", "0.12345"},
        {"atom 1 label", "StringGrid3:1:1", "Zz9"},
        {"scale", "Edit59", "0.4321"},
    };
    for (const auto& f : CorpusFiles()) {
        SCOPED_TRACE(f.filename().string());
        const std::string text = Slurp(f);
        {
            test::FormFixture fx;
            ASSERT_TRUE(fx.form.OpenPcr(f.string()));
            EXPECT_TRUE(fx.host.infos.empty()) << fx.host.infos.front().first;
            EXPECT_EQ(test::PcrBytes(fx.form), text);
        }
        for (const WindowEdit& e : edits) {
            SCOPED_TRACE(e.what);
            test::FormFixture fx;
            ASSERT_TRUE(fx.form.OpenPcr(f.string()));
            SetShown(fx.form, e.control, e.text);
            std::vector<std::string> notPlaced;
            const PcrDocument doc = fx.form.EditedDocument(&notPlaced);
            EXPECT_TRUE(notPlaced.empty()) << notPlaced.front();
            StringSink sink;
            WritePcr(doc, sink);
            const std::string saved = sink.Bytes();
            EXPECT_EQ(ChangedLines(text, saved).size(), 1u);
            test::TempDir dir;
            test::FormFixture again;
            ASSERT_TRUE(again.form.OpenPcr(dir.Write("edited.pcr", saved)));
            if (std::string_view(e.what) == "atom 1 label")
                EXPECT_EQ(Shown(again.form, e.control), e.text);
            else
                EXPECT_EQ(ReadReal(Shown(again.form, e.control)), ReadReal(e.text));
        }
    }
}

}  // namespace
}  // namespace qv
