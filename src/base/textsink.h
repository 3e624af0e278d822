// Where the PCR writer sends its text: text mode is applied here, once for every sink.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qv {

class TextSink {
public:
    virtual ~TextSink() = default;
    // Writes text in text mode: every "\n" becomes CR LF.
    void Write(std::string_view text);
    // Writes bytes as they are: the lines of a file read, each with its own line end.
    void WriteRaw(std::string_view bytes) {
        if (!bytes.empty()) WriteBytes(bytes);
    }

protected:
    virtual void WriteBytes(std::string_view bytes) = 0;
};

// Raised by a StringSink that would grow past its limit. What the sink holds then is
// some first part of the text, in blocks: a text that did not fit is not kept.
class ESinkFull : public std::runtime_error {
public:
    ESinkFull() : std::runtime_error("output limit reached") {}
};

// Collects the bytes in memory, up to an optional limit.
class StringSink : public TextSink {
public:
    explicit StringSink(size_t limit = static_cast<size_t>(-1)) : limit_(limit) {}
    const std::string& Bytes() const { return bytes_; }

protected:
    void WriteBytes(std::string_view bytes) override;

private:
    std::string bytes_;
    size_t limit_;
};

}  // namespace qv
