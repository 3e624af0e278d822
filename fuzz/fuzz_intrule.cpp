// The integer rule and buffer reading on any bytes: a result, never a fault.
#include <cstdint>
#include <string_view>

#include "numtext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    volatile int32_t whole = qv::ReadInt(text);
    volatile int32_t counted = qv::ReadInt(qv::ReadThroughBuffer(text, 5));
    (void)whole;
    (void)counted;
    // Formatting any integer and reading it back gives it again.
    if (size >= 4) {
        int32_t v = static_cast<int32_t>(uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                                         uint32_t(data[3]) << 24);
        if (qv::ReadInt(qv::FormatInt(v)) != v) __builtin_trap();
    }
    return 0;
}
