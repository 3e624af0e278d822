// The point-list reader on any file content: at most 100 points, or the overflow error.
#include <cstdint>
#include <sstream>
#include <string>

#include "numtext.h"
#include "pointlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        qv::PointList list = qv::ReadPointList(in);
        if (list.points.size() > qv::kMaxPoints) __builtin_trap();
    } catch (const qv::EOverflow&) {
    }
    return 0;
}
