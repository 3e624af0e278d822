// The main function of the benchmarks that need a QApplication: offscreen unless the
// environment names another platform.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

inline int QtBenchmarkMain(int argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
