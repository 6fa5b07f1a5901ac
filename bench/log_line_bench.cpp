// Microbenchmarks of the line reader over a mailer log held in memory:
//   build/dev/bench/kestrow_microbench
#include "lines_of_day.hpp"
#include "log_fields.hpp"
#include "memory_source.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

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

// Every line handed on, then rejected by its date columns.
void readEveryLine(benchmark::State& state)
{
    std::size_t taken = 0;
    for (auto _ : state) {
        kestrow::testing::MemoryLog log(mailerLog());
        while (std::optional<std::string_view> line = kestrow::readLogLine(log.reader))
            taken += kestrow::isLineOfDay(*line, today) ? 1u : 0u;
    }
    benchmark::DoNotOptimize(taken);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(mailerLog().size()));
}
BENCHMARK(readEveryLine);

// Other days' lines passed over chunk by chunk.
void readLinesOfDay(benchmark::State& state)
{
    std::size_t taken = 0;
    for (auto _ : state) {
        kestrow::testing::MemoryLog log(mailerLog());
        while (kestrow::readLineOfDay(log.reader, today))
            ++taken;
    }
    benchmark::DoNotOptimize(taken);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(mailerLog().size()));
}
BENCHMARK(readLinesOfDay);

} // namespace

BENCHMARK_MAIN();
