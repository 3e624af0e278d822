// Text-mode reading and writing.
#include "textfile.h"

namespace qv {

namespace {
constexpr size_t kChunk = 1 << 16;
constexpr char kCtrlZ = 26;
}  // namespace

int TextReader::Peek() {
    for (;;) {
        if (ended_) return -1;
        if (pos_ == chunk_.size()) {
            chunk_.resize(kChunk);
            in_.read(chunk_.data(), static_cast<std::streamsize>(chunk_.size()));
            chunk_.resize(static_cast<size_t>(in_.gcount()));
            pos_ = 0;
            if (chunk_.empty()) {
                ended_ = true;
                return -1;
            }
        }
        char c = chunk_[pos_];
        if (c == '\r') {
            ++pos_;
            continue;
        }
        if (c == kCtrlZ) {
            ended_ = true;
            return -1;
        }
        return static_cast<unsigned char>(c);
    }
}

int TextReader::Next() {
    int c = Peek();
    if (c >= 0) ++pos_;
    return c;
}

bool TextReader::ReadLine(std::string& line, size_t bufSize) {
    line.clear();
    const size_t limit = bufSize == kWholeLine ? static_cast<size_t>(-1) : bufSize - 1;
    while (line.size() < limit) {
        int c = Next();
        if (c < 0) break;
        line.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    return !line.empty();
}

std::string ToTextMode(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

}  // namespace qv
