// Ends the application once the window has painted for the first time.
#pragma once

#include <QApplication>
#include <cstdlib>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

class QuitAfterFirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && !done_) {
            done_ = true;
            // Leave once this paint, and the rest of the window's first paint, are done;
            // tearing the window down is no part of starting it.
            QTimer::singleShot(0, qApp, [] { std::_Exit(0); });
        }
        return false;
    }

private:
    bool done_ = false;
};
