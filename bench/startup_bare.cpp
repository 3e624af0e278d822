// The yardstick for start-up: a bare Qt Widgets program showing one empty window.
#include <QApplication>
#include <QWidget>

#include "firstpaint.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QuitAfterFirstPaint quit;
    app.installEventFilter(&quit);
    QWidget window;
    window.resize(726, 453);
    window.show();
    return app.exec();
}
