// Helpers for reading back what the PCR writer produced.
#pragma once

#include <string>
#include <vector>

#include "form1.h"
#include "textsink.h"

namespace qv::test {

inline std::string PcrBytes(TForm1& form) {
    StringSink sink;
    form.WritePcr(sink);
    return sink.Bytes();
}

// The file's lines, split at CR LF.
inline std::vector<std::string> PcrLines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t p = bytes.find("\r\n"); p != std::string::npos; p = bytes.find("\r\n", start)) {
        lines.push_back(bytes.substr(start, p - start));
        start = p + 2;
    }
    lines.push_back(bytes.substr(start));
    return lines;
}

}  // namespace qv::test
