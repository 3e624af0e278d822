// The field catalogue and the state a user first sees.
#include <gtest/gtest.h>

#include <set>

#include "catalogue.h"
#include "fakehost.h"

using namespace qv;
using qv::test::FormFixture;

namespace {

TEST(Catalogue, HoldsEveryTextAndChoiceFieldOnce) {
    std::set<std::string> names;
    int edits = 0, combos = 0;
    for (const auto& f : Fields()) {
        EXPECT_TRUE(names.insert(f.name).second) << f.name;
        (f.kind == FieldKind::Edit ? edits : combos)++;
        EXPECT_NE(FindGroup(f.group), nullptr) << f.name;
    }
    EXPECT_EQ(edits, 79);
    EXPECT_EQ(combos, 26);
}

TEST(Catalogue, EightyFiveControlsHaveHints) {
    int withHint = 0;
    for (const auto& f : Fields()) withHint += *f.hint != '\0';
    for (const auto& g : Grids()) withHint += *g.hint != '\0';
    EXPECT_EQ(withHint, 85);
    for (const char* none : {"Edit1", "Edit6", "Edit10", "Edit37", "Edit52", "Edit58", "ComboBox1",
                             "ComboBox4", "ComboBox25", "ComboBox26"})
        EXPECT_STREQ(FindField(none)->hint, "") << none;
}

TEST(Catalogue, HintsThatShowWhole) {
    EXPECT_STREQ(FindField("ComboBox6")->hint,
                 "0 standard least squares refinement\n1 maximum likelihood refinement\n2 unit weights");
    EXPECT_STREQ(FindField("Edit21")->hint,
                 "polarization factor (synchrotron) (Rpolarz)\nfraction of mosaic-crystal (transmission geometry)");
    EXPECT_STREQ(FindField("ComboBox20")->hint, "0 Off\n1 prepares CODFIL.SYM (if 1, Syo must  be set to 1)");
    EXPECT_STREQ(Grids()[0].hint, "Edit disabled. Please increase number\nof excluded regions or import it from file");
    EXPECT_STREQ(FindField("Edit63")->hint, FindField("Edit62")->hint);
}

struct LongHint {
    const char* field;
    const char* firstLine;
    int lines;
};

class LongHints : public testing::TestWithParam<LongHint> {};

TEST_P(LongHints, StartWithTheirFirstLineAndRunToTheirLength) {
    const std::string hint = FindField(GetParam().field)->hint;
    EXPECT_EQ(hint.substr(0, hint.find('\n')), GetParam().firstLine);
    const int lines = 1 + static_cast<int>(std::count(hint.begin(), hint.end(), '\n'));
    EXPECT_NEAR(lines, GetParam().lines, 1) << GetParam().field;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LongHints,
    testing::Values(LongHint{"ComboBox5", "1 If equal to 1 and some of the phases are treated", 12},
                    LongHint{"ComboBox12", "0 Off ", 5}, LongHint{"ComboBox13", "0 Off", 4},
                    LongHint{"ComboBox24", "0 Off ", 4},
                    LongHint{"ComboBox18", "0 Data supplied in free format", 26},
                    LongHint{"Edit44", "0 The phase is treated with the Rietveld Method, then", 37},
                    LongHint{"Edit45", "0 The list of reflections for this phase is automatically", 16},
                    LongHint{"ComboBox9", "=0 Resolution function of the instrument is not given", 15},
                    LongHint{"Edit62", "strain parameters, defined through the subroutine", 3}));

TEST(Catalogue, ListItemsKeepTheirBlanks) {
    EXPECT_EQ(FindField("ComboBox1")->items.front(), "0  X-ray case");
    EXPECT_STREQ(FindField("ComboBox1")->defaultText, "0 - X-ray case");
    EXPECT_EQ(FindField("ComboBox1")->items.back(), "-3 pattern calculation (Neutron, T.O.F.) ");
    EXPECT_EQ(FindField("ComboBox2")->items.size(), 13u);
    EXPECT_EQ(FindField("ComboBox2")->items[6], "6 Pearson VII ");
    EXPECT_EQ(FindField("ComboBox5")->items, (std::vector<std::string>{"1 ", "2 ", "3 "}));
    EXPECT_EQ(FindField("ComboBox21")->items, (std::vector<std::string>{"0", "1", "2", "-2", "3", "4", "5"}));
    EXPECT_EQ(FindField("ComboBox26")->items.size(), 8u);
    EXPECT_EQ(FindField("ComboBox26")->items[7], "2.293606 CrKa2");
    EXPECT_EQ(FindField("ComboBox18")->items.size(), 13u);
}

TEST(Catalogue, NineResetTextsDiffer) {
    std::map<std::string, std::string> differing;
    for (const auto& f : Fields())
        if (std::string(f.resetText) != f.defaultText) differing[f.name] = f.resetText;
    EXPECT_EQ(differing, (std::map<std::string, std::string>{{"ComboBox3", "0"},
                                                             {"ComboBox5", "1"},
                                                             {"ComboBox17", "0"},
                                                             {"Edit49", "0.0"},
                                                             {"Edit75", "0.00000"},
                                                             {"Edit76", "0.00000"},
                                                             {"Edit77", "0.00000"},
                                                             {"Edit78", "0.00000"},
                                                             {"Edit79", "0.00000"}}));
}

TEST(Catalogue, PhaseFieldsAreEdit37ToEdit79) {
    for (const auto& f : Fields()) {
        int n = 0;
        if (f.kind == FieldKind::Edit) n = std::stoi(std::string(f.name).substr(4));
        EXPECT_EQ(IsPerPhase(f), n >= 37) << f.name;
    }
}

TEST(StartUp, WhatTheUserSeesFirst) {
    FormFixture fx;
    TForm1& f = fx.form;
    EXPECT_EQ(f.PageControl1.ActivePage(), kPageGeneral);
    for (const auto& info : Fields()) {
        if (info.kind == FieldKind::Edit) {
            EXPECT_EQ(f.FindEdit(info.name)->Text(), info.defaultText) << info.name;
        } else {
            EXPECT_EQ(f.FindComboBox(info.name)->Text(), info.defaultText) << info.name;
            EXPECT_EQ(f.FindComboBox(info.name)->ItemIndex(), -1) << info.name;
        }
    }
    EXPECT_EQ(f.Edit74.Text(), "1.00000");  // no handler ran
    for (TStringGrid* g : {&f.StringGrid1, &f.StringGrid2}) {
        EXPECT_EQ(g->RowCount(), 2);
        EXPECT_FALSE(g->Enabled());
        EXPECT_EQ(g->Cell(1, 1), "");
    }
    EXPECT_EQ(f.StringGrid1.VisibleHint(),
              "Edit disabled. Please increase number\nof excluded regions or import it from file");
    EXPECT_EQ(f.StringGrid2.VisibleHint(), "");
    EXPECT_EQ(f.StringGrid1.Cell(0, 0), "Excluded");
    EXPECT_EQ(f.StringGrid2.Cell(2, 0), "Intensity");
    EXPECT_EQ(f.StringGrid3.Cell(7, 0), "Occ");
    EXPECT_EQ(f.StringGrid3.RowCount(), 2);
    EXPECT_TRUE(f.StringGrid3.Enabled());
    EXPECT_FALSE(f.StringGrid3.Editing());
    EXPECT_EQ(f.StringGrid3.Cell(0, 1), "1");
    for (int c = 1; c <= 7; ++c) EXPECT_EQ(f.StringGrid3.Cell(c, 1), " ");
    EXPECT_EQ(f.RadioGroup1.ItemIndex(), 0);
    EXPECT_EQ(f.RadioGroup2.ItemIndex(), 0);
    EXPECT_EQ(f.GroupBox6.Text(), "Phase 1");
    EXPECT_EQ(f.GroupBox7.Text(), "Crystallographic parameters for Phase 1");
    EXPECT_EQ(f.Label115.Text(), "Phase 1");
    EXPECT_EQ(f.FCurrentPhase, 1);
    EXPECT_TRUE(fx.host.warnings.empty());
}

TEST(StartUp, StoreHoldsDefaults) {
    FormFixture fx;
    for (int p = 1; p <= 8; ++p) {
        const TPhaseData& r = fx.form.FPhases[p];
        EXPECT_EQ(r.Npr, 5);
        EXPECT_EQ(r.Pr3, 1.0f);
        EXPECT_EQ(r.Alpha, 90.0f);
        EXPECT_EQ(r.Scale, 0.00001f);
        EXPECT_EQ(r.W, 0.015f);
        EXPECT_EQ(r.Pref1, 1.0f);
        EXPECT_EQ(r.Nat, 0);
        EXPECT_TRUE(r.Atoms[0].Label.empty());
    }
    EXPECT_THROW(fx.form.FPhases[0], std::out_of_range);
    EXPECT_THROW(fx.form.FPhases[9], std::out_of_range);
}

TEST(PreferredOrientation, PickAndTypeSetPref1) {
    FormFixture fx;
    TForm1& f = fx.form;
    f.ComboBox4.UserPick(0);
    EXPECT_EQ(f.Edit74.Text(), "0.00000");
    f.ComboBox4.UserPick(1);
    EXPECT_EQ(f.Edit74.Text(), "1.00000");
    f.ComboBox4.UserPick(0);
    f.ComboBox4.UserEdit("1 function 1");  // typed, even when equal to the item
    EXPECT_EQ(f.Edit74.Text(), "1.00000");
}

TEST(PreferredOrientation, OnlyTheCurrentPhaseChanges) {
    FormFixture fx;
    TForm1& f = fx.form;
    f.ComboBox3.UserPick(1);
    f.RadioGroup1.UserChoose(1);
    f.ComboBox4.UserPick(0);
    EXPECT_EQ(f.Edit74.Text(), "0.00000");
    EXPECT_EQ(f.FPhases[1].Pref1, 1.0f);
    f.RadioGroup1.UserChoose(0);
    EXPECT_EQ(f.Edit74.Text(), "1.000000");
    EXPECT_EQ(f.FPhases[2].Pref1, 0.0f);
}

}  // namespace
