// Text-mode conversion shared by every sink.
#include "textsink.h"

namespace qv {

void TextSink::Write(std::string_view text) {
    size_t start = 0;
    for (size_t nl = text.find('\n'); nl != std::string_view::npos; nl = text.find('\n', start)) {
        WriteBytes(text.substr(start, nl - start));
        WriteBytes("\r\n");
        start = nl + 1;
    }
    if (start < text.size()) WriteBytes(text.substr(start));
}

void StringSink::WriteBytes(std::string_view bytes) {
    if (bytes.size() > limit_ - bytes_.size()) throw ESinkFull();
    bytes_.append(bytes);
}

}  // namespace qv
