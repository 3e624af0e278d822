// A file written in full or not at all: the text goes to a temporary file beside the
// target, which replaces the target only once everything is written and flushed.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "textsink.h"

namespace qv {

class TAtomicFile : public TextSink {
public:
    TAtomicFile() = default;
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;
    ~TAtomicFile() override { Discard(); }

    // Checks that the target may be written and creates the temporary file.
    // On failure gives the reason and leaves nothing behind.
    bool Open(const std::string& target, std::string& reason);
    // Flushes, closes and puts the temporary in place of the target.
    // On failure gives the reason; the target keeps its old content.
    bool Commit(std::string& reason);
    // Removes the temporary; the target is left as it was.
    void Discard();

protected:
    void WriteBytes(std::string_view bytes) override;

private:
    std::FILE* file_ = nullptr;
    std::string target_;
    std::string temp_;
    bool failed_ = false;
    int errno_ = 0;
};

}  // namespace qv
