// The PCR reader on fuzzed bytes: no crash, hang or leak; whatever it accepts it writes,
// and what it wrote reads back to a document that writes the same bytes again.
#include <cstdint>
#include <sstream>
#include <string>

#include "pcrdocument.h"
#include "textsink.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

std::string Written(const qv::PcrDocument& doc) {
    qv::StringSink sink;
    qv::WritePcr(doc, sink);
    return sink.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    qv::PcrReadResult first = qv::ReadPcr(in);
    if (!first.ok) {
        Check(first.error.refused || first.error.line >= 1);
        Check(!first.error.Text().empty());
        return 0;
    }
    Check(first.document.phases.size() == static_cast<size_t>(first.document.nph));
    // The written layout is a fixed point: read once more, it writes the same bytes.
    const std::string once = Written(first.document);
    std::istringstream again(once);
    qv::PcrReadResult second = qv::ReadPcr(again);
    Check(second.ok);
    Check(Written(second.document) == once);
    return 0;
}
