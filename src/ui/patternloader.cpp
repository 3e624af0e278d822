// Shows a pattern through the Pattern window library, loaded the first time it is needed,
// so that starting the program never pays for the plot library.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include "qthost.h"
#include "textconv.h"

namespace qv::ui {

namespace {

using ShowPatternFn = bool (*)(TForm1&, IHost&, QWidget*, const std::string&);

// Beside the program as installed, then where the build put it.
ShowPatternFn LoadShowPattern(QString& error) {
    static ShowPatternFn fn = nullptr;
    if (fn) return fn;
    const QString dir = QCoreApplication::applicationDirPath();
    const QStringList places = {dir + "/" QV_PATTERN_PLUGIN_RELDIR "/" QV_PATTERN_PLUGIN_NAME,
                                dir + "/" QV_PATTERN_PLUGIN_NAME, QStringLiteral(QV_PATTERN_PLUGIN_BUILD_PATH)};
    for (const QString& place : places) {
        if (!QFileInfo::exists(place)) continue;
        // Never unloaded: the form keeps listeners whose code lives in it.
        auto* lib = new QLibrary(place);
        fn = reinterpret_cast<ShowPatternFn>(lib->resolve("qv_show_pattern"));
        if (fn) return fn;
        error = lib->errorString();
        delete lib;
    }
    if (error.isEmpty()) error = "The pattern window library " QV_PATTERN_PLUGIN_NAME " is not installed beside the program.";
    return nullptr;
}

}  // namespace

bool QtHost::ShowPattern(TForm1& form, const std::string& dataFile) {
    QString error;
    if (ShowPatternFn show = LoadShowPattern(error)) return show(form, *this, parent_, dataFile);
    Information(ToUtf8(error), "Pattern");
    return false;
}

}  // namespace qv::ui
