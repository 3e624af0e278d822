// The yardstick for start-up that draws text: the smallest Qt Widgets program showing a
// label, a line edit and a combo box, so that it pays for fonts as any real window does.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include "firstpaint.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QuitAfterFirstPaint quit;
    app.installEventFilter(&quit);
    QWidget window;
    window.resize(726, 453);
    auto* label = new QLabel("Number of phases", &window);
    label->move(16, 20);
    auto* edit = new QLineEdit("1.540562", &window);
    edit->setGeometry(140, 16, 89, 21);
    auto* combo = new QComboBox(&window);
    combo->addItems({"1", "2", "3"});
    combo->setGeometry(240, 16, 89, 21);
    window.show();
    return app.exec();
}
