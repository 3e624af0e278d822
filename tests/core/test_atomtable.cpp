// The atom count handler of the atom table.
#include <gtest/gtest.h>

#include "fakehost.h"

using namespace qv;
using qv::test::FormFixture;

namespace {

class AtomTable : public FormFixture, public testing::Test {
protected:
    void Type(const std::string& text) {
        // Typing goes through every prefix, one keystroke at a time.
        std::string t;
        for (char c : text) {
            t.push_back(c);
            form.Edit38.SetText(t);
        }
    }
    TStringGrid& grid = form.StringGrid3;
};

TEST_F(AtomTable, TypingTwelveRunsForOneThenTwelve) {
    form.Edit38.SetText("");
    std::vector<int> rows;
    grid.RowCountChanged.Connect([&](int, int n) { rows.push_back(n); });
    Type("12");
    EXPECT_EQ(rows, (std::vector<int>{13}));  // "1" keeps the one data row it had
    EXPECT_EQ(grid.RowCount(), 13);
    EXPECT_TRUE(grid.Editing());
    for (int r = 1; r <= 12; ++r) {
        EXPECT_EQ(grid.Cell(0, r), std::to_string(r));
        EXPECT_EQ(grid.Cell(6, r), "0.00000");
        EXPECT_EQ(grid.Cell(7, r), "1.00000");
    }
}

TEST_F(AtomTable, AboveHundredWarnsOnceAndCaps) {
    Type("150");
    ASSERT_EQ(host.warnings.size(), 1u);
    EXPECT_EQ(host.warnings[0].first, "Maximum number of atoms per phase is 100 !!!");
    EXPECT_EQ(host.warnings[0].second, "Warning");
    EXPECT_EQ(form.Edit38.Text(), "100");
    EXPECT_EQ(grid.RowCount(), 101);
}

TEST_F(AtomTable, FourCharactersAreRead) {
    form.Edit38.SetText("10000");
    EXPECT_EQ(host.warnings.size(), 1u);
    EXPECT_EQ(grid.RowCount(), 101);
    form.Edit38.SetText("  150");  // "  15"
    EXPECT_EQ(grid.RowCount(), 16);
}

TEST_F(AtomTable, ChangesRedefaultBisoAndOccButKeepTheRest) {
    form.Edit38.SetText("5");
    for (int r = 1; r <= 5; ++r)
        for (int c = 1; c <= 7; ++c) grid.SetCell(c, r, "v" + std::to_string(c));
    form.Edit38.SetText("6");
    for (int r = 1; r <= 5; ++r) {
        EXPECT_EQ(grid.Cell(1, r), "v1");
        EXPECT_EQ(grid.Cell(5, r), "v5");
        EXPECT_EQ(grid.Cell(6, r), "0.00000");
        EXPECT_EQ(grid.Cell(7, r), "1.00000");
    }
    form.Edit38.SetText("3");
    form.Edit38.SetText("5");
    EXPECT_EQ(grid.Cell(1, 4), "v1");
    EXPECT_EQ(grid.Cell(3, 5), "v3");
}

TEST_F(AtomTable, ZeroEmptyAndNegative) {
    form.Edit38.SetText("0");  // same text as at start: nothing runs
    EXPECT_FALSE(grid.Editing());
    form.Edit38.SetText("");
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Cell(6, 1), "0.00000");
    EXPECT_FALSE(grid.Editing());
    form.Edit38.SetText("abc");
    EXPECT_FALSE(grid.Editing());
    form.Edit38.SetText("-5");
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_TRUE(grid.Editing());
    form.Edit38.SetText("0");
    EXPECT_TRUE(grid.Editing());  // never switched off again
    EXPECT_EQ(grid.RowCount(), 2);
}

}  // namespace
