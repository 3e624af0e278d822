// The fuzzer's input taken a byte at a time, zeros once it is used up.
#pragma once

#include <cstddef>
#include <cstdint>

struct FuzzBytes {
    const uint8_t* p;
    size_t n;
    uint8_t Next() {
        if (!n) return 0;
        --n;
        return *p++;
    }
};
