// The real rule, narrowing and every format on any bytes.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "numtext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const double v = qv::ReadReal(text);
    for (const char* fmt : {"%1.4f", "%3.3f", "%0.3f", "%1.6f", "%.5f", "%1.5E"}) {
        std::string s = qv::Format(fmt, {v});
        // What the program writes it can read back: the same value, to the digits written.
        if (std::isfinite(v) && std::fabs(v) < 1e15) {
            double back = qv::ReadReal(s);
            if (std::fabs(back - v) > 1e-3 * std::max(1.0, std::fabs(v))) __builtin_trap();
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
