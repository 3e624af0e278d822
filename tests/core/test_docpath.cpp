// Document paths: every value of every corpus file can be read and set by its path, and a
// set changes the one line that holds the value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "docpath.h"
#include "numtext.h"
#include "pcrdocument.h"
#include "textsink.h"

namespace qv {
namespace {

std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Write(const PcrDocument& doc) {
    StringSink sink;
    WritePcr(doc, sink);
    return sink.Bytes();
}

size_t LinesDiffering(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string la, lb;
    size_t n = 0;
    while (true) {
        const bool ga = static_cast<bool>(std::getline(x, la)), gb = static_cast<bool>(std::getline(y, lb));
        if (!ga && !gb) break;
        if (ga != gb || la != lb) ++n;
    }
    return n;
}

TEST(DocPath, EveryValueOfEveryCorpusFileSetsInItsOneLine) {
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(QV_CORPUS_DIR) / "pcr")) {
        if (e.path().extension() != ".pcr") continue;
        SCOPED_TRACE(e.path().filename().string());
        const std::string text = Slurp(e.path());
        std::istringstream in(text);
        PcrReadResult r = ReadPcr(in);
        ASSERT_TRUE(r.ok);
        PcrDocument doc = r.document;
        const std::vector<DocValue> values = DocumentValues(doc);
        ASSERT_GT(values.size(), 20u);
        for (const DocValue& v : values) {
            SCOPED_TRACE(v.path);
            if (!v.settable) continue;
            // Set to the value it shows: nothing changes.
            PcrDocument same = r.document;
            ASSERT_EQ(EditByPath(same, v.path + "=" + ShowDocValue(v)), "");
            EXPECT_EQ(Write(same), text);
            if (v.kind == PathKind::Text) continue;
            // Set to another value: one line changes, and reads back with it.
            PcrDocument edited = r.document;
            ASSERT_EQ(EditByPath(edited, v.path + "+=1"), "");
            // A code that decides which lines the file has cannot change in it.
            if (!PcrEditRefusal(edited).empty()) {
                static const char* const kGoverning[] = {"Job", "Cry", "Res", "Nsc", "Nre", "Jbt", "Isy", "Str",
                                                         "Furth", "Nvk", "More"};
                EXPECT_TRUE(std::any_of(std::begin(kGoverning), std::end(kGoverning), [&](const char* g) {
                    return v.path.size() >= std::strlen(g) && v.path.compare(v.path.size() - std::strlen(g), std::string::npos, g) == 0;
                })) << PcrEditRefusal(edited);
                continue;
            }
            const std::string saved = Write(edited);
            EXPECT_EQ(LinesDiffering(text, saved), 1u);
            std::istringstream again(saved);
            PcrReadResult back = ReadPcr(again);
            ASSERT_TRUE(back.ok) << back.error.Text();
            // Read back to within the nine significant digits that a changed value is written with.
            double want = 0;
            for (const DocValue& x : DocumentValues(edited))
                if (x.path == v.path) want = x.real ? *x.real : *x.integer;
            bool found = false;
            for (const DocValue& w : DocumentValues(back.document)) {
                if (w.path != v.path) continue;
                found = true;
                const double got = w.real ? *w.real : *w.integer;
                EXPECT_NEAR(got, want, 1e-9 * std::fabs(want));
            }
            EXPECT_TRUE(found);
        }
    }
}

TEST(DocPath, EditsThatCannotApplySayWhy) {
    PcrDocument doc;
    doc.phases.emplace_back();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"control.NCY=abc", "control.NCY: \"abc\" is not a number"},
        {"control.NCY=2.5", "control.NCY: 2.5 is not a whole number"},
        {"phases[1].Nat=4", "phases[1].Nat follows its list and cannot be set"},
        {"phases[2].cell.a=4", "no value phases[2].cell.a"},
        {"title*=2", "title is a text: only = applies"},
        {"=4", "\"=4\": PATH=VALUE expected"},
    };
    for (const auto& [assignment, error] : cases) EXPECT_EQ(EditByPath(doc, assignment), error) << assignment;
    EXPECT_EQ(EditByPath(doc, "phases[1].cell.a*=2.5"), "");
    EXPECT_EQ(doc.phases[0].a, 2.5);
    EXPECT_EQ(EditByPath(doc, "control.NCY+=4"), "");
    EXPECT_EQ(doc.ncy, 5);
}

}  // namespace
}  // namespace qv
