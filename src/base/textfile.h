// Text-mode files: CR dropped and Ctrl-Z as end of file on reading, "\n" as CR LF on writing.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>

namespace qv {

// Reads lines from a byte stream the way a C runtime's text mode does.
class TextReader {
public:
    // Buffer size meaning "the whole line, however long".
    static constexpr size_t kWholeLine = 0;

    explicit TextReader(std::istream& in) : in_(in) {}

    // The next line, its line feed kept when it fits. With a buffer of n bytes a line
    // gives at most n-1 characters and its rest comes back as the next line.
    // False at the end of the file.
    bool ReadLine(std::string& line, size_t bufSize);

    // The next byte with CR dropped; -1 at the end or at Ctrl-Z.
    int Next();

private:
    int Peek();

    std::istream& in_;
    std::string chunk_;
    size_t pos_ = 0;
    bool ended_ = false;
};

// The bytes that text-mode writing produces for a text: every "\n" as CR LF.
std::string ToTextMode(std::string_view text);

}  // namespace qv
