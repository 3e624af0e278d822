// What the program is asked to do by its command line.
#pragma once

#include <string>
#include <vector>

namespace qv {

struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    std::string file;   // the PCR file to open at start, when Run; UTF-8 as given
    std::string error;  // what is wrong, when Error
};

// Reads the arguments after the program name: --help (-h), --version, at most one file;
// "--" ends the options. The first of --help and --version wins over anything else.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The usage text that --help prints.
std::string CommandLineHelp(const std::string& program);

}  // namespace qv
