// Quorvane's start-up as the program does it, ending at the window's first paint.
#include <QApplication>

#include "firstpaint.h"
#include "mainwindow.h"
#include "qthost.h"

int main(int argc, char** argv) {
    qv::ui::QtHost host;
    QApplication app(argc, argv);
    QuitAfterFirstPaint quit;
    app.installEventFilter(&quit);
    qv::ui::MainWindow window(host, qv::ui::MainWindow::Pages::ShownFirst);
    window.show();
    return app.exec();
}
