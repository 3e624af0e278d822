// The command line: options and the file to open at start.
#include "commandline.h"

namespace qv {

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine result;
    std::vector<std::string> files;
    bool options = true;
    for (const std::string& a : args) {
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "--help" || a == "-h")) {
            return {CommandLine::Action::Help, {}, {}};
        } else if (options && a == "--version") {
            return {CommandLine::Action::Version, {}, {}};
        } else if (options && a.size() > 1 && a[0] == '-') {
            if (result.error.empty()) result.error = "unknown option '" + a + "'";
        } else {
            files.push_back(a);
        }
    }
    if (result.error.empty() && files.size() > 1) result.error = "one file at a time, not " + std::to_string(files.size());
    if (result.error.empty() && files.size() == 1 && files[0].empty()) result.error = "an empty file name";
    if (!result.error.empty()) {
        result.action = CommandLine::Action::Error;
        return result;
    }
    if (!files.empty()) result.file = files[0];
    return result;
}

std::string CommandLineHelp(const std::string& program) {
    return "Usage: " + program + " [OPTION]... [FILE.pcr]\n"
           "Fill in a Rietveld refinement for FullProf and save it as a PCR file.\n"
           "\n"
           "  FILE.pcr     open this PCR file at start\n"
           "  -h, --help   show this help and exit\n"
           "  --version    show the version and exit\n"
           "  --           end of options: the next argument is a file name\n"
           "\n"
           "Qt's own options (-platform, -style, ...) are accepted too.\n";
}

}  // namespace qv
