// Ends the application once the window has painted for the first time.
#pragma once

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
            QTimer::singleShot(0, qApp, [] {
                PrintResidentMemory();
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    // The resident memory at first paint, as "rss_kb N" on standard output.
    static void PrintResidentMemory() {
        if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, f))
                if (std::strncmp(line, "VmRSS:", 6) == 0) std::printf("rss_kb %ld\n", std::strtol(line + 6, nullptr, 10));
            std::fclose(f);
        }
        std::fflush(stdout);
    }

    bool done_ = false;
};
