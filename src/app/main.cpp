// Quorvane: starts the application and its one window.
#include <QApplication>
#include <QIcon>
#include <QStringList>
#include <exception>

#include "host.h"
#include "mainwindow.h"
#include "qthost.h"

namespace {

// Catches what a handler throws at the event boundary and shows the standard error box,
// so that the window goes on working.
class Application : public QApplication {
public:
    Application(int& argc, char** argv, qv::IHost& host) : QApplication(argc, argv), host_(host) {}
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            host_.ErrorBox(qv::ErrorBoxText(e.what()));
        }
        return false;
    }

private:
    qv::IHost& host_;
};

}  // namespace

int main(int argc, char** argv) {
    qv::ui::QtHost host;
    Application app(argc, argv, host);
    // A display name would be appended to the window's caption; the name alone is not.
    Application::setApplicationName("Quorvane");
    Application::setWindowIcon(QIcon(":/quorvane.png"));
    try {
        qv::ui::MainWindow window(host, qv::ui::MainWindow::Pages::ShownFirst);
        host.SetDialogParent(&window);
        window.show();
        // A PCR file named on the command line opens at once, as a desktop file manager asks.
        const QStringList args = Application::arguments();
        if (args.size() > 1) window.Form().OpenPcr(args.at(1).toUtf8().toStdString());
        app.exec();
    } catch (const std::exception& e) {
        host.ErrorBox(qv::ErrorBoxText(e.what()));
    }
    return 0;
}
