// Microbenchmarks of the reading over a mailer log held in memory, with every marking way
// compiled into the build; see bench/README.md for a release build of it.
#include "log_fields.hpp"
#include "reading_support.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

const kestrow::DateKey today{{'1', '6', ' ', 'D', 'e', 'c'}};

// About 16 MB of CR LF lines, one in fifty of them today's, and a long one now and then.
const std::string& mailerLog()
{
    static const std::string bytes = [] {
        const char* messages[] = {"Incoming call at 14400 bps", "CONNECT 14400/ARQ/V42BIS",
                                  "Mail session with 2:246/1000 completed", "Dialling 0049-123-4567",
                                  "Received file 0000FFFF.MO3 (110061 bytes), CPS: 1478 (71%)",
                                  "   Charge:      12", "Remote uses FrontDoor 2.12, Sysop: Hans Muster"};
        const char* otherDays[] = {"02 Jan", "17 Mar", "29 Jul", "11 Nov"};
        std::string log;
        std::uint32_t state = 1;
        for (std::uint32_t n = 0; log.size() < 16'000'000; ++n) {
            state = state * 1664525u + 1013904223u;
            log += "+ ";
            log += (state >> 24) % 50 == 0 ? "16 Dec" : otherDays[(state >> 8) % 4];
            log += " 09:07:03 XEN  ";
            log += messages[(state >> 12) % 7];
            if ((state >> 4) % 2000 == 0)
                log += std::string(400, 'L');
            log += "\r\n";
        }
        return log;
    }();
    return bytes;
}

const kestrow::LineRule rule = kestrow::ruleFor(today, "XEN ", "IFDCE ");

// The plain reading, for scale.
void readPlainly(benchmark::State& state)
{
    std::size_t taken = 0;
    for (auto _ : state) {
        kestrow::PlainLog log{mailerLog()};
        while (std::optional<std::string> line = kestrow::readLogLine(log))
            taken += kestrow::showsRule(*line, rule) ? 1u : 0u;
    }
    benchmark::DoNotOptimize(taken);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(mailerLog().size()));
}
BENCHMARK(readPlainly);

// The lines of the day as the scans take them, marked the way the argument names (its place
// among the compiled ways); a way this processor cannot run is reported as an error that says so.
void readLinesOfDay(benchmark::State& state)
{
    const auto way = kestrow::compiledMarkingWays()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(kestrow::testing::nameOf(way));
    if (!kestrow::canMarkWith(way)) {
        state.SkipWithError(("skipped: " + kestrow::testing::whyNot(way)).c_str());
        return;
    }
    std::size_t taken = 0;
    for (auto _ : state) {
        kestrow::testing::MemoryLog log(mailerLog(), rule, way);
        for (auto lines = kestrow::takeLinesOfDay(log.reading); !lines.empty();
             lines = kestrow::takeLinesOfDay(log.reading))
            taken += lines.size();
    }
    benchmark::DoNotOptimize(taken);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(mailerLog().size()));
}
BENCHMARK(readLinesOfDay)->DenseRange(0, static_cast<int>(kestrow::compiledMarkingWays().size()) - 1);

} // namespace

BENCHMARK_MAIN();
