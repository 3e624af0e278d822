// The save command: the dialog, the phase walk, and a file written whole or not at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "fakehost.h"
#include "phasecheck.h"
#include "numtext.h"
#include "pcrtext.h"
#include "tempdir.h"

using namespace qv;
using qv::test::FormFixture;
using qv::test::PcrLines;
using qv::test::TempDir;

namespace {

class Save : public FormFixture, public testing::Test {
protected:
    TempDir dir;
    std::string SaveAs(const std::string& name) {
        host.saveAnswers.push_back(dir.File(name));
        form.Button3Click();
        return TempDir::Read(dir.File(name));
    }
    size_t FilesInDir() const {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir.Path()), {}));
    }
};

TEST_F(Save, NewUserGetsTheDefaultFile) {
    EXPECT_EQ(SaveAs("a.pcr"), TempDir::Read(QV_TEST_DATA "/default.pcr"));
    EXPECT_TRUE(host.infos.empty());
    EXPECT_TRUE(host.errors.empty());
    EXPECT_EQ(FilesInDir(), 1u);  // no temporary left behind
}

TEST_F(Save, ProposalIsEdit3PlusExtension) {
    form.Button3Click();
    form.Edit3.SetText("sample");
    form.Button3Click();
    form.Edit3.SetText("sample.pcr");
    form.Button3Click();
    form.Edit3.SetText(std::string(120, 'x'));
    form.Button3Click();
    EXPECT_EQ(host.offeredSaveNames,
              (std::vector<std::string>{".pcr", "sample.pcr", "sample.pcr.pcr", std::string(99, 'x') + ".pcr"}));
    EXPECT_EQ(form.SaveDialog1.Filter, "fullprof file (*.pcr)|*.pcr");
    EXPECT_TRUE(form.SaveDialog1.OverwritePrompt);
    EXPECT_EQ(FilesInDir(), 0u);  // every dialog was cancelled
}

TEST_F(Save, NameWithoutExtensionGetsPcr) {
    host.saveAnswers.push_back(dir.File("run"));
    form.Button3Click();
    EXPECT_TRUE(std::filesystem::exists(dir.File("run.pcr")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("run")));
}

TEST_F(Save, CancelChangesNothing) {
    form.ComboBox3.UserPick(2);
    form.RadioGroup1.UserChoose(1);
    form.Edit(41).SetText("0.37");
    form.Button3Click();
    EXPECT_EQ(form.FCurrentPhase, 2);
    EXPECT_EQ(form.Edit(41).Text(), "0.37");
    EXPECT_EQ(FilesInDir(), 0u);
}

TEST_F(Save, FileNamesLineKeepsEdit3NotTheChosenName) {
    form.Edit3.SetText("other");
    EXPECT_EQ(PcrLines(SaveAs("chosen.pcr"))[1], "! Files => DAT-file: ,  PCR-file: other");
}

TEST_F(Save, OverwriteReplacesTheOldContentEntirely) {
    dir.Write("a.pcr", std::string(100000, 'z'));
    EXPECT_EQ(SaveAs("a.pcr"), TempDir::Read(QV_TEST_DATA "/default.pcr"));
}

TEST_F(Save, ErrorMidwayLeavesThePreviousFileUntouched) {
    dir.Write("a.pcr", "previous bytes\r\n");
    form.ComboBox3.UserPick(1);
    form.Edit38.SetText("1");
    form.StringGrid3.SetCell(1, 1, "Fe");  // X still holds the blank: leaving phase 1 fails
    SaveAs("a.pcr");
    EXPECT_EQ(TempDir::Read(dir.File("a.pcr")), "previous bytes\r\n");
    EXPECT_EQ(FilesInDir(), 1u);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0], "' ' is not a valid floating point value.");
    ASSERT_EQ(host.infos.size(), 1u);
    EXPECT_NE(host.infos[0].first.find("Nothing was saved"), std::string::npos);
    EXPECT_EQ(form.FCurrentPhase, 1);
    EXPECT_EQ(form.RadioGroup1.ItemIndex(), 0);
}

TEST_F(Save, OverflowInTheGlobalPartLeavesNoFile) {
    form.Edit(30).SetText("-1e39");
    SaveAs("new.pcr");
    EXPECT_FALSE(std::filesystem::exists(dir.File("new.pcr")));
    EXPECT_EQ(FilesInDir(), 0u);
    EXPECT_EQ(host.errors, (std::vector<std::string>{"Floating point overflow."}));
}

struct UnwritableCase {
    const char* what;  // also the test's name
    std::function<std::string(const TempDir&)> target;  // makes the place, gives the path
    const char* reason;
    bool needsNonRoot;  // root may write where permissions forbid it
};

void PrintTo(const UnwritableCase& c, std::ostream* os) { *os << c.what; }

class UnwritableTarget : public FormFixture, public testing::TestWithParam<UnwritableCase> {
protected:
    TempDir dir;
};

TEST_P(UnwritableTarget, IsReportedBeforeAnyPhaseSwitch) {
    const auto& c = GetParam();
    if (c.needsNonRoot && geteuid() == 0) GTEST_SKIP() << "root writes where permissions forbid it";
    const std::string path = c.target(dir);
    const std::string before = std::filesystem::is_regular_file(path) ? TempDir::Read(path) : "";
    form.ComboBox3.UserPick(1);
    form.RadioGroup1.UserChoose(1);
    host.saveAnswers.push_back(path);
    form.Button3Click();
    ASSERT_EQ(host.infos.size(), 1u) << c.what;
    EXPECT_NE(host.infos[0].first.find(path), std::string::npos);
    EXPECT_NE(host.infos[0].first.find(c.reason), std::string::npos) << host.infos[0].first;
    EXPECT_TRUE(host.errors.empty());
    qv::test::ExpectShowsPhase(form, 2);
    if (std::filesystem::is_regular_file(path)) {
        EXPECT_EQ(TempDir::Read(path), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnwritableTarget,
    testing::Values(
        UnwritableCase{"FolderWithoutWritePermission",
                       [](const TempDir& d) {
                           std::filesystem::create_directory(d.File("ro"));
                           std::filesystem::permissions(d.File("ro"), std::filesystem::perms::owner_read |
                                                                          std::filesystem::perms::owner_exec);
                           return d.File("ro/a.pcr");
                       },
                       "Permission denied", true},
        UnwritableCase{"ReadOnlyFile",
                       [](const TempDir& d) {
                           d.Write("locked.pcr", "keep");
                           std::filesystem::permissions(d.File("locked.pcr"), std::filesystem::perms::owner_read);
                           return d.File("locked.pcr");
                       },
                       "Permission denied", true},
        UnwritableCase{"PathUnderAPlainFile",
                       [](const TempDir& d) {
                           d.Write("plain.txt", "x");
                           return d.File("plain.txt/a.pcr");
                       },
                       "Not a directory", false},
        UnwritableCase{"MissingFolder", [](const TempDir& d) { return d.File("no/such/dir/a.pcr"); },
                       "No such file or directory", false},
        UnwritableCase{"AFolderOfThatName",
                       [](const TempDir& d) {
                           std::filesystem::create_directory(d.File("folder.pcr"));
                           return d.File("folder.pcr");
                       },
                       "Is a directory", false}),
    [](const testing::TestParamInfo<UnwritableCase>& info) { return std::string(info.param.what); });

TEST_F(Save, LongPathsWork) {
    std::string sub = dir.File(std::string(200, 'd'));
    std::filesystem::create_directory(sub);
    std::string sub2 = sub + "/" + std::string(200, 'e');
    std::filesystem::create_directory(sub2);
    host.saveAnswers.push_back(sub2 + "/file.pcr");
    form.Button3Click();
    EXPECT_EQ(TempDir::Read(sub2 + "/file.pcr").size(), TempDir::Read(QV_TEST_DATA "/default.pcr").size());
}

// Three phases with phase 2 shown and edited; each block holds its own phase.
TEST_F(Save, ThreePhasesWithPhaseTwoShown) {
    form.ComboBox3.UserPick(2);
    form.RadioGroup1.UserChoose(1);
    form.Edit37.SetText("second");
    form.Edit(41).SetText("0.37");
    form.Edit38.SetText("1");
    for (int c = 1; c <= 7; ++c) form.StringGrid3.SetCell(c, 1, std::vector<std::string>{"Fe1", "FE", "0.1", "0.2", "0.3", "0.5", "1"}[c - 1]);
    const auto lines = PcrLines(SaveAs("three.pcr"));
    std::vector<std::string> names, atoms;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("Name: ", 0) == 0) names.push_back(lines[i]);
        if (lines[i].rfind("Fe1", 0) == 0) atoms.push_back(lines[i]);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Name: ", "Name: second", "Name: "}));
    EXPECT_EQ(atoms, (std::vector<std::string>{"Fe1    FE     0.10000  0.20000  0.30000  0.50000  1.00000   0   0   0    0"}));
    EXPECT_NE(std::find(lines.begin(), lines.end(), " 1  0  0  0.4 0.0 1.0   0  0  0  0  0    0.00   0  5   0"), lines.end());
    qv::test::ExpectShowsPhase(form, 3);
    EXPECT_TRUE(host.warnings.empty());
}

TEST_F(Save, OnePhaseWithPhaseThreeShown) {
    form.ComboBox3.UserPick(2);
    form.RadioGroup1.UserChoose(2);
    form.Edit37.SetText("third");
    form.ComboBox3.UserEdit("1");  // typed: no item selected, one phase
    const auto lines = PcrLines(SaveAs("one.pcr"));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Name: ", 0) == 0; }), 1);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Name: "), lines.end());
    EXPECT_EQ(form.FPhases[3].Name, "third");
    EXPECT_EQ(form.FCurrentPhase, 1);
    EXPECT_TRUE(host.warnings.empty());
}

}  // namespace
