// Text-mode conversion shared by every sink.
#include "textsink.h"

#include <algorithm>
#include <cstring>

namespace qv {

void TextSink::Write(std::string_view text) {
    // Converted into a block on the stack and passed on a block at a time: a save writes
    // thousands of short lines.
    char block[16384];
    size_t used = 0;
    auto put = [&](const char* p, size_t n) {
        while (n > 0) {
            if (used == sizeof block) {
                WriteBytes(std::string_view(block, used));
                used = 0;
            }
            const size_t k = std::min(n, sizeof block - used);
            std::memcpy(block + used, p, k);
            used += k;
            p += k;
            n -= k;
        }
    };
    size_t start = 0;
    for (size_t nl = text.find('\n'); nl != std::string_view::npos; nl = text.find('\n', start)) {
        put(text.data() + start, nl - start);
        put("\r\n", 2);
        start = nl + 1;
    }
    put(text.data() + start, text.size() - start);
    if (used > 0) WriteBytes(std::string_view(block, used));
}

void StringSink::WriteBytes(std::string_view bytes) {
    if (bytes.size() > limit_ - bytes_.size()) throw ESinkFull();
    bytes_.append(bytes);
}

}  // namespace qv
