// The command line: options, the file to open, and what is refused.
#include <gtest/gtest.h>

#include "commandline.h"

using namespace qv;
using A = CommandLine::Action;

TEST(CommandLine, Cases) {
    struct {
        std::vector<std::string> args;
        A action;
        std::string file;
        std::string error;
    } cases[] = {
        {{}, A::Run, "", ""},
        {{"run.pcr"}, A::Run, "run.pcr", ""},
        {{"/d/caf\xC3\xA9 1.pcr"}, A::Run, "/d/caf\xC3\xA9 1.pcr", ""},
        {{"--help"}, A::Help, "", ""},
        {{"-h", "run.pcr"}, A::Help, "", ""},
        {{"run.pcr", "--version"}, A::Version, "", ""},
        {{"--version", "--help"}, A::Version, "", ""},
        {{"--bogus", "--help"}, A::Help, "", ""},  // asking for help always gets it
        {{"--", "-odd.pcr"}, A::Run, "-odd.pcr", ""},
        {{"--", "--help"}, A::Run, "--help", ""},
        {{"-"}, A::Run, "-", ""},
        {{"--bogus"}, A::Error, "", "unknown option '--bogus'"},
        {{"-x", "run.pcr"}, A::Error, "", "unknown option '-x'"},
        {{"a.pcr", "b.pcr"}, A::Error, "", "one file at a time, not 2"},
        {{""}, A::Error, "", "an empty file name"},
    };
    for (const auto& c : cases) {
        const CommandLine cl = ParseCommandLine(c.args);
        std::string shown;
        for (const auto& a : c.args) shown += "[" + a + "]";
        EXPECT_EQ(cl.action, c.action) << shown;
        EXPECT_EQ(cl.file, c.file) << shown;
        EXPECT_EQ(cl.error, c.error) << shown;
    }
}

TEST(CommandLine, HelpNamesEveryOption) {
    const std::string help = CommandLineHelp("quorvane");
    EXPECT_EQ(help.rfind("Usage: quorvane [OPTION]... [FILE.pcr]\n", 0), 0u);
    for (const char* option : {"--help", "--version", "FILE.pcr", "--  "}) EXPECT_NE(help.find(option), std::string::npos);
}
