// File dialogs and message boxes for the window.
#include "qthost.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <exception>

#include "textconv.h"

namespace qv::ui {

namespace {

bool RunFileDialog(QWidget* parent, TFileDialog& d, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent);
    // Qt's own dialog behaves alike on every desktop and can be driven by tests.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!d.Filter.empty()) {
        // "description|pattern|description|pattern...": Qt reads the patterns from the descriptions.
        const QStringList parts = FromUtf8(d.Filter).split('|');
        QStringList filters;
        for (qsizetype i = 0; i < parts.size(); i += 2) filters << parts[i];
        dialog.setNameFilters(filters);
    }
    if (!d.DefaultExt.empty()) dialog.setDefaultSuffix(FromUtf8(d.DefaultExt));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !d.OverwritePrompt);
    if (!d.FileName.empty()) dialog.selectFile(FromUtf8(d.FileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    d.FileName = ToUtf8(dialog.selectedFiles().first());
    return true;
}

void Box(QMessageBox::Icon icon, const QString& title, const std::string& text) {
    QMessageBox box(icon, title, FromUtf8(text), QMessageBox::Ok);
    box.exec();
}

}  // namespace

QString HintToolTip(const std::string& hint) {
    if (hint.empty()) return {};
    return "<p style='white-space:pre'>" + FromLatin1(hint).toHtmlEscaped() + "</p>";
}

bool QtHost::RunOpenDialog(TFileDialog& dialog) { return RunFileDialog(parent_, dialog, QFileDialog::AcceptOpen); }

bool QtHost::RunSaveDialog(TFileDialog& dialog) { return RunFileDialog(parent_, dialog, QFileDialog::AcceptSave); }

void QtHost::Warning(const std::string& text, const std::string& title) {
    Box(QMessageBox::Warning, FromUtf8(title), text);
}

void QtHost::Information(const std::string& text, const std::string& title) {
    Box(QMessageBox::Warning, FromUtf8(title), text);
}

void QtHost::ErrorBox(const std::string& text) {
    Box(QMessageBox::Critical, QApplication::applicationName(), text);
}

int QtHost::ChooseItem(const std::string& title, const std::string& label, const std::vector<std::string>& items) {
    QStringList list;
    for (const std::string& item : items) list << FromUtf8(item);
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(parent_, FromUtf8(title), FromUtf8(label), list, 0, false, &ok);
    return ok ? static_cast<int>(list.indexOf(chosen)) : -1;
}

void RunHandler(IHost& host, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        host.ErrorBox(ErrorBoxText(e.what()));
    }
}

}  // namespace qv::ui
