// The count handler shared by the background-point and excluded-region tables.
#include <gtest/gtest.h>

#include "fakehost.h"

using namespace qv;
using qv::test::FormFixture;

namespace {

struct CountCase {
    std::string text;
    int rows;  // data rows shown
    bool enabled;
};

class PointCount : public FormFixture, public testing::TestWithParam<CountCase> {};

TEST_P(PointCount, SizesNumbersAndSwitchesBothTables) {
    const auto& c = GetParam();
    struct Pair {
        TEdit& count;
        TStringGrid& grid;
    };
    for (Pair p : {Pair{form.Edit5, form.StringGrid1}, Pair{form.Edit4, form.StringGrid2}}) {
        p.count.SetText("3");  // start from an enabled table so that every case changes something
        p.count.SetText(c.text);
        EXPECT_EQ(p.grid.RowCount(), c.rows + 1) << c.text;
        EXPECT_EQ(p.grid.Enabled(), c.enabled) << c.text;
        EXPECT_EQ(p.grid.ShowHint(), !c.enabled) << c.text;
        for (int r = 1; r <= c.rows; ++r) EXPECT_EQ(p.grid.Cell(0, r), std::to_string(r));
        EXPECT_EQ(p.grid.Cell(1, 0), p.grid.Name() == "StringGrid1" ? "2theta min" : "2theta");
    }
    EXPECT_EQ(form.StringGrid1.VisibleHint().empty(), c.enabled);
    EXPECT_EQ(form.StringGrid2.VisibleHint(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, PointCount,
                         testing::Values(CountCase{"0", 1, false}, CountCase{"", 1, false},
                                         CountCase{"abc", 1, false}, CountCase{"1", 1, true},
                                         CountCase{"-3", 1, true}, CountCase{"2", 2, true},
                                         CountCase{" 7", 7, true}, CountCase{"7abc", 7, true},
                                         CountCase{"12345", 1234, true}));

TEST(PointCountRows, HiddenRowsComeBack) {
    FormFixture fx;
    TForm1& f = fx.form;
    f.Edit4.SetText("5");
    for (int r = 1; r <= 5; ++r) f.StringGrid2.SetCell(1, r, "p" + std::to_string(r));
    f.Edit4.SetText("2");
    EXPECT_EQ(f.StringGrid2.RowCount(), 3);
    f.Edit4.SetText("5");
    for (int r = 1; r <= 5; ++r) EXPECT_EQ(f.StringGrid2.Cell(1, r), "p" + std::to_string(r));
}

}  // namespace
