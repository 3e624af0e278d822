// TForm1: the file commands, point-list import and saving the PCR file.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "atomicfile.h"
#include "form1.h"
#include "numtext.h"
#include "pointlist.h"

namespace qv {

namespace {

const char* const kImportTitle = "From File";
const char* const kSaveTitle = "Save PCR file";

// The path as the user chose it, completed with ".pcr" when it has no extension.
std::string WithPcrExtension(const std::string& path) {
    std::filesystem::path p(path);
    if (!p.has_extension() && p.has_filename()) return path + ".pcr";
    return path;
}

}  // namespace

void TForm1::Button1Click() { ImportPoints(OpenDialog2, Edit5, StringGrid1); }

void TForm1::Button2Click() { ImportPoints(OpenDialog1, Edit4, StringGrid2); }

void TForm1::ImportPoints(TFileDialog& dialog, TEdit& count, TStringGrid& grid) {
    if (!host_.RunOpenDialog(dialog)) return;
    const std::string& path = dialog.FileName;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        host_.Information("Cannot read the file\n" + path + "\n" + std::strerror(EISDIR), kImportTitle);
        return;
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        host_.Information("Cannot open the file\n" + path + "\n" + std::strerror(errno ? errno : ENOENT),
                          kImportTitle);
        return;
    }
    // Every point is read before the window changes, so a file that cannot be read
    // through leaves the table and its count as they were.
    const PointList list = ReadPointList(in);
    if (in.bad()) {
        host_.Information("Cannot read the file\n" + path + "\n" + std::strerror(errno ? errno : EIO),
                          kImportTitle);
        return;
    }
    const int n = static_cast<int>(list.points.size());
    count.SetText(FormatInt(n));
    for (int r = 1; r <= n; ++r) {
        grid.SetCell(1, r, FormatFixed(list.points[static_cast<size_t>(r - 1)].first, 4));
        grid.SetCell(2, r, FormatFixed(list.points[static_cast<size_t>(r - 1)].second, 4));
    }
    if (list.truncated)
        host_.Information("The file\n" + path + "\nholds more than 100 point lines. The first 100 were imported; "
                          "the rest of the file was left out.",
                          kImportTitle);
}

void TForm1::Button3Click() {
    SaveDialog1.FileName = Latin1ToUtf8(std::string(ReadThroughBuffer(Edit3.Text(), 100))) + ".pcr";
    if (!host_.RunSaveDialog(SaveDialog1)) return;
    const std::string path = WithPcrExtension(SaveDialog1.FileName);
    TAtomicFile file;
    std::string reason;
    if (!file.Open(path, reason)) {
        host_.Information("Cannot write the file\n" + path + "\n" + reason, kSaveTitle);
        return;
    }
    try {
        qv::WritePcr(CaptureDocument(), file);
    } catch (const ENumError& e) {
        file.Discard();
        host_.ErrorBox(ErrorBoxText(e.what()));
        host_.Information("Nothing was saved to\n" + path, kSaveTitle);
        return;
    }
    if (!file.Commit(reason)) {
        host_.Information("Cannot write the file\n" + path + "\n" + reason +
                              "\nNothing was saved.",
                          kSaveTitle);
        return;
    }
    FDocumentPath = path;
}

}  // namespace qv
