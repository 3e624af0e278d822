// The strict real rule on any bytes, under both separators: a value or its exact error.
#include <cstdint>
#include <string>
#include <string_view>

#include "numtext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    qv::SetRegionalDecimalSeparator(data[0] & 1 ? ',' : '.');
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        volatile double v = qv::ReadStrictReal(text);
        (void)v;
    } catch (const qv::EConvertError& e) {
        // what() is a C string: compare as far as a NUL in the text lets it reach.
        const std::string want = "'" + std::string(text) + "' is not a valid floating point value";
        if (std::string(e.what()) != want.substr(0, want.find('\0'))) __builtin_trap();
    }
    return 0;
}
