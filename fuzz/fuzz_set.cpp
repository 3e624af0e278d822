// Edits by path on fuzzed PCR files: an edit that the file takes changes no more lines
// than it edits values, and the file it gives reads back to the same bytes.
// The input is a PCR file followed by 8 bytes that pick the edits.
#include <cstdint>
#include <sstream>
#include <string>

#include "docpath.h"
#include "fuzzpcr.h"
#include "numtext.h"
#include "pcrdocument.h"
#include "textsink.h"

namespace {

size_t Lines(const std::string& s) {
    size_t n = 1;
    for (char c : s) n += c == '\n';
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size - 8);
    const uint8_t* pick = data + size - 8;
    std::istringstream in(text);
    qv::PcrReadResult r = qv::ReadPcr(in);
    if (!r.ok) return 0;
    qv::PcrDocument doc = r.document;
    const std::vector<qv::DocValue> values = qv::DocumentValues(doc);
    if (values.empty()) return 0;
    static const char* const kValues[] = {"0", "1", "-1", "2.5", "1e-5", "12345.678", "0.000001", "Zz9"};
    size_t edits = 0;
    for (int k = 0; k < 3; ++k) {
        const qv::DocValue& v = values[(static_cast<size_t>(pick[2 * k]) * 251u + pick[2 * k + 1]) % values.size()];
        const char* ops[] = {"=", "+=", "*="};
        const std::string assignment = v.path + ops[pick[6] % 3] + kValues[(pick[7] + k) % 8];
        if (qv::EditByPath(doc, assignment).empty()) ++edits;
    }
    if (!qv::PcrEditRefusal(doc).empty() || !qv::PcrWordRefusal(doc).empty()) return 0;
    const std::string once = Written(doc);
    Check(Lines(once) == Lines(text));
    Check(LinesDiffering(text, once) <= edits);
    std::istringstream again(once);
    qv::PcrReadResult back = qv::ReadPcr(again);
    Check(back.ok);
    Check(Written(back.document) == once);
    return 0;
}
