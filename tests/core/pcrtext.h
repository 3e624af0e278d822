// Helpers for reading back what the PCR writer produced.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "form1.h"
#include "pcrdocument.h"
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

// A document as WritePcr writes it.
inline std::string DocumentBytes(const PcrDocument& doc) {
    StringSink sink;
    WritePcr(doc, sink);
    return sink.Bytes();
}

// The bytes of a file.
inline std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// How many lines of two texts differ, line by line (a line one text lacks counts).
inline size_t LinesDiffering(const std::string& a, const std::string& b) {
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

}  // namespace qv::test
