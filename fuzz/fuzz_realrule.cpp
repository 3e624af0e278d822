// The real rule, narrowing and every format on any bytes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "numtext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const double v = qv::ReadReal(text);
    // A text of decimal characters only reads as the C library's correctly rounded strtod
    // reads it, wherever strtod finds a number at all.
    if (text.find_first_not_of("0123456789.eE+-") == std::string_view::npos) {
        const std::string copy(text);
        char* end = nullptr;
        const double ref = std::strtod(copy.c_str(), &end);
        if (end != copy.c_str() && std::memcmp(&ref, &v, sizeof v) != 0) __builtin_trap();
    }
    for (const char* fmt : {"%1.4f", "%3.3f", "%0.3f", "%1.6f", "%.5f", "%1.5E"}) {
        std::string s = qv::Format(fmt, {v});
        // What the program writes it can read back: the same value, to the digits written.
        if (std::isfinite(v) && std::fabs(v) < 1e15) {
            double back = qv::ReadReal(s);
            if (std::fabs(back - v) > 1e-3 * std::max(1.0, std::fabs(v))) __builtin_trap();
        }
    }
    // Every format matches the C library's correctly rounded printf (this process keeps the
    // "C" locale); beyond 1e60 fixed output is long and slow to compare.
    if (std::isfinite(v) && std::fabs(v) < 1e60) {
        for (const char* fmt : {"%1.4f", "%3.3f", "%2.2f", "%1.6f", "%0.3f", "%1.1f", "%.5f", "%1.5E"}) {
            char ref[128];
            std::snprintf(ref, sizeof ref, fmt, v);
            if (qv::Format(fmt, {v}) != ref) __builtin_trap();
        }
    }
    try {
        volatile float f = qv::NarrowToSingle(v);
        (void)f;
    } catch (const qv::EOverflow&) {
        if (!std::isfinite(v) || std::fabs(v) < 3.4e38) __builtin_trap();
    }
    return 0;
}
