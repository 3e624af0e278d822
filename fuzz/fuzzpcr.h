// What the PCR fuzz targets share: a check that stops the fuzzer, and the tests' helpers
// for a document's bytes and the lines two texts differ in.
#pragma once

#include <string>

#include "../tests/core/pcrtext.h"

inline void Check(bool ok) {
    if (!ok) __builtin_trap();
}

inline std::string Written(const qv::PcrDocument& doc) { return qv::test::DocumentBytes(doc); }

using qv::test::LinesDiffering;
