// Core benchmarks: the full save, a phase switch, the count handlers, the import.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "benchhost.h"
#include "fillwindow.h"
#include "form1.h"
#include "numtext.h"
#include "textsink.h"

using namespace qv;

namespace {

struct FilledWindow {
    BenchHost host;
    TForm1 f{host};
    explicit FilledWindow(std::string saveAs = {}) {
        host.answer = std::move(saveAs);
        FillWindow(f);
    }
};

void BM_SaveEightPhasesInMemory(benchmark::State& state) {
    FilledWindow w;
    TForm1& f = w.f;
    size_t bytes = 0;
    for (auto _ : state) {
        StringSink sink;
        f.WritePcr(sink);
        bytes = sink.Bytes().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveEightPhasesInMemory)->Unit(benchmark::kMillisecond);

void BM_SaveEightPhasesToDisk(benchmark::State& state) {
    FilledWindow w((std::filesystem::temp_directory_path() / "quorvane-bench.pcr").string());
    for (auto _ : state) w.f.Button3Click();
    std::filesystem::remove(w.host.answer);
}
BENCHMARK(BM_SaveEightPhasesToDisk)->Unit(benchmark::kMillisecond);

// The disk's own share of that save: the same bytes written to a new file beside the
// target, synced and renamed over it, with nothing to format.
void BM_SyncSameBytesToDisk(benchmark::State& state) {
    FilledWindow w;
    StringSink sink;
    w.f.WritePcr(sink);
    const std::string& bytes = sink.Bytes();
    const auto dir = std::filesystem::temp_directory_path();
    const std::string temp = (dir / "quorvane-bench-sync.tmp").string();
    const std::string target = (dir / "quorvane-bench-sync.pcr").string();
    for (auto _ : state) {
        std::FILE* f = std::fopen(temp.c_str(), "wbx");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fflush(f) != 0 ||
            ::fsync(::fileno(f)) != 0) {
            state.SkipWithError("cannot write the temporary file");
            if (f) std::fclose(f);
            break;
        }
        std::fclose(f);
        std::filesystem::rename(temp, target);
    }
    std::filesystem::remove(target);
}
BENCHMARK(BM_SyncSameBytesToDisk)->Unit(benchmark::kMillisecond);

void BM_PhaseSwitchHundredAtoms(benchmark::State& state) {
    FilledWindow w;
    int next = 1;
    for (auto _ : state) {
        next = next == 1 ? 2 : 1;
        w.f.SelectPhase(next);
    }
}
BENCHMARK(BM_PhaseSwitchHundredAtoms)->Unit(benchmark::kMicrosecond);

// A count field set to a count and back: the table grows to it and shrinks again.
void BM_CountField(benchmark::State& state, int edit, const char* count, const char* back) {
    BenchHost host;
    TForm1 f(host);
    for (auto _ : state) {
        f.Edit(edit).SetText(count);
        f.Edit(edit).SetText(back);
    }
}
BENCHMARK_CAPTURE(BM_CountField, PointTable1234Rows, 4, "1234", "0")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CountField, AtomTable100Rows, 38, "100", "1")->Unit(benchmark::kMicrosecond);

std::string PointFile(const std::string& name, size_t lines) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    if (std::filesystem::exists(path)) return path;
    std::ofstream out(path, std::ios::binary);
    std::string chunk;
    for (size_t i = 0; i < lines; ++i) {
        chunk += std::to_string(10 + i * 0.05) + "   " + std::to_string(100 + i % 37) + "\r\n";
        if (chunk.size() > (1 << 20)) {
            out << chunk;
            chunk.clear();
        }
    }
    out << chunk;
    return path;
}

void BM_Import100Points(benchmark::State& state) {
    BenchHost host;
    host.answer = PointFile("quorvane-bench-100.txt", 100);
    TForm1 f(host);
    for (auto _ : state) f.Button2Click();
}
BENCHMARK(BM_Import100Points)->Unit(benchmark::kMicrosecond);

// About a gigabyte of point lines: the import must stop after the hundredth.
void BM_ImportGigabyteFile(benchmark::State& state) {
    BenchHost host;
    host.answer = PointFile("quorvane-bench-1g.txt", 48000000);
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(host.answer));
    TForm1 f(host);
    for (auto _ : state) f.Button2Click();
}
BENCHMARK(BM_ImportGigabyteFile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
