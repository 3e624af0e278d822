// The point-list reader on any file content: at most 100 points, or the overflow error; and
// the points read, written out and read again, are the same points bit for bit.
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "numtext.h"
#include "pointlist.h"
#include "textsink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    qv::PointList list;
    try {
        list = qv::ReadPointList(in);
    } catch (const qv::EOverflow&) {
        return 0;
    }
    if (list.points.size() > qv::kMaxPoints || list.stopped) __builtin_trap();
    qv::StringSink sink;
    qv::WritePointList(list, sink);
    std::istringstream again(sink.Bytes());
    const qv::PointList back = qv::ReadPointList(again);
    if (back.truncated || back.points.size() != list.points.size()) __builtin_trap();
    for (size_t i = 0; i < list.points.size(); ++i)
        if (std::memcmp(&back.points[i], &list.points[i], sizeof list.points[i]) != 0) __builtin_trap();
    return 0;
}
