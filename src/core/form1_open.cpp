// TForm1: the open command, which fills the window from a PCR file.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "form1.h"
#include "textfile.h"

namespace qv {

namespace {

const char* const kOpenTitle = "Open PCR file";

// A UTF-8 text as Latin-1, for the core's field texts; characters beyond Latin-1 become "?".
std::string Utf8ToLatin1(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (len == 2 && i + 1 < s.size()) {
            const unsigned v = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
            out.push_back(v <= 0xFF ? static_cast<char>(v) : '?');
        } else {
            out.push_back('?');
        }
        i += len;
    }
    return out;
}

}  // namespace

void TForm1::ButtonOpenClick() {
    if (!ConfirmDiscard(DiscardReason::OpenAnother)) return;
    if (!host_.RunOpenDialog(OpenDialogPcr)) return;
    OpenPcr(OpenDialogPcr.FileName);
}

bool TForm1::OpenPcr(const std::string& path) {
    // Regular files only, opened without blocking: a named pipe or a device never hangs
    // the window.
    TInputFile file;
    std::string reason;
    if (!file.Open(path, reason)) {
        host_.Information("Cannot read the file\n" + path + "\n" + reason, kOpenTitle);
        return false;
    }
    std::istream in(&file);
    // The whole file is read into a document before the window changes: a file that
    // cannot be read through leaves every page as it was.
    PcrReadResult read = ReadPcr(in);
    if (in.bad() || file.Error()) {
        host_.Information("Cannot read the file\n" + path + "\n" + std::strerror(file.Error() ? file.Error() : EIO),
                          kOpenTitle);
        return false;
    }
    if (!read.ok) {
        if (read.error.refused)
            host_.Information("Quorvane cannot open the file\n" + path + "\n" + Latin1ToUtf8(read.error.Text()),
                              kOpenTitle);
        else
            host_.Information("The file\n" + path + "\nis not a PCR file that Quorvane can read:\n" +
                                  Latin1ToUtf8(read.error.Text()),
                              kOpenTitle);
        return false;
    }
    PcrDocument& doc = read.document;
    if (!doc.hasFileNames) doc.pcrFile = Utf8ToLatin1(std::filesystem::path(path).stem().string());
    ApplyDocument(doc);
    FDocumentPath = path;
    MarkUnmodified();
    if (!doc.notKept.empty()) {
        std::string text = "The file\n" + path +
                           "\nholds these parts that Quorvane does not keep; saving will not write them back:\n";
        for (const std::string& n : doc.notKept) text += "\n- " + Latin1ToUtf8(n);
        host_.Information(text, kOpenTitle);
    }
    return true;
}

}  // namespace qv
