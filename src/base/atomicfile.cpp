// Safe replacement of a file: temporary beside the target, flush, sync, rename.
#include "atomicfile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

namespace qv {

namespace fs = std::filesystem;

namespace {

std::string Reason(int err) { return std::strerror(err); }

std::string RandomSuffix() {
    static std::mt19937_64 rng{std::random_device{}()};
    static const char digits[] = "0123456789abcdef";
    std::string s;
    auto v = rng();
    for (int i = 0; i < 12; ++i, v >>= 4) s.push_back(digits[v & 15]);
    return s;
}

}  // namespace

bool TAtomicFile::Open(const std::string& target, std::string& reason) {
    Discard();
    std::error_code ec;
    fs::path path(target);
    // Writing through a link writes the file it points to, as opening it would.
    if (fs::is_symlink(path, ec)) {
        fs::path resolved = fs::weakly_canonical(path, ec);
        if (!ec) path = resolved;
    }
    if (fs::is_directory(path, ec)) {
        reason = Reason(EISDIR);
        return false;
    }
    // An existing file that may not be written must stay so: replacing it by renaming
    // would get round its permissions.
    if (fs::exists(path, ec)) {
        std::FILE* probe = std::fopen(path.c_str(), "ab");
        if (!probe) {
            reason = Reason(errno);
            return false;
        }
        std::fclose(probe);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = path.string() + "." + RandomSuffix() + ".tmp";
        errno = 0;
        // "x": never open a file that already exists, whatever it is.
        file_ = std::fopen(temp.c_str(), "wbx");
        if (file_) {
            temp_ = temp;
            target_ = path.string();
            failed_ = false;
            return true;
        }
        if (errno != EEXIST) break;
    }
    reason = Reason(errno ? errno : EEXIST);
    return false;
}

void TAtomicFile::WriteBytes(std::string_view bytes) {
    if (!file_ || failed_) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        failed_ = true;
        errno_ = errno;
    }
}

bool TAtomicFile::Commit(std::string& reason) {
    if (!file_) {
        reason = Reason(EBADF);
        return false;
    }
    bool ok = !failed_;
    int err = errno_;
    if (ok && std::fflush(file_) != 0) {
        ok = false;
        err = errno;
    }
#if defined(__unix__) || defined(__APPLE__)
    if (ok && ::fsync(::fileno(file_)) != 0) {
        ok = false;
        err = errno;
    }
#endif
    if (std::fclose(file_) != 0 && ok) {
        ok = false;
        err = errno;
    }
    file_ = nullptr;
    std::error_code ec;
    if (ok) {
        // The new file keeps the permissions the old one had.
        auto st = fs::status(target_, ec);
        if (!ec && fs::exists(st)) fs::permissions(temp_, st.permissions(), ec);
        ec.clear();
        fs::rename(temp_, target_, ec);
        if (ec) {
            ok = false;
            err = ec.value();
        }
    }
    if (!ok) {
        fs::remove(temp_, ec);
        reason = Reason(err ? err : EIO);
    }
    temp_.clear();
    return ok;
}

void TAtomicFile::Discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temp_.empty()) {
        std::error_code ec;
        fs::remove(temp_, ec);
        temp_.clear();
    }
}

}  // namespace qv
