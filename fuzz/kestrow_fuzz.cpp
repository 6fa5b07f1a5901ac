// Arbitrary bytes as the three logs, through the reading, the cutting and both kinds of scan,
// held against the plain reading of the same bytes and a plain count of what it gives. Each
// input is read with one of the marking ways the processor has and a block size and read size
// of its own, so that every way and every edge of a block is held against the plain reading.
//
// Input: the tosser log, a record separator byte (30), the mailer log of line 1,
// another separator, the mailer log of line 2 (which may hold further separators).
#include "date_key.hpp"
#include "log_fields.hpp"
#include "mailer_scan.hpp"
#include "plain_counts.hpp"
#include "reading_support.hpp"
#include "tosser_scan.hpp"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace kestrow;

constexpr char logSeparator = 30;
const DateKey fuzzDay = formatDateKey(5, 1);

void require(bool holds)
{
    if (!holds)
        std::abort();
}

struct Reading {
    MarkingWay way;
    std::size_t chunk;
    std::size_t blockSize;
};

// Picked by the input's size, so that each input is read the same way every time.
Reading pickReading(std::size_t inputSize)
{
    constexpr std::array<std::size_t, 7> chunks{0, 1, 7, 254, 255, 256, 4096};
    constexpr std::array<std::size_t, 4> blockSizes{64, 127, 512, 4096};
    const std::vector<MarkingWay> ways = testing::markingWaysHere();
    return {ways[inputSize % ways.size()], chunks[inputSize / ways.size() % chunks.size()],
            blockSizes[inputSize / 7 % blockSizes.size()]};
}

bool within(std::string_view part, std::string_view whole)
{
    return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

// The fields of every line stand inside it, at their columns.
void checkCutting(std::string_view bytes)
{
    for (const std::string& line : testing::plainLines(bytes)) {
        const LogLine cut = cutLogLine(line);
        for (std::string_view field : {cut.status, cut.date, cut.time, cut.tag, cut.message})
            require(within(field, line));
        require(cut.date == (line.size() > 2 ? std::string_view(line).substr(2, 6) : std::string_view()));
        require(cut.message == (line.size() > 23 ? std::string_view(line).substr(23) : std::string_view()));
    }
}

void checkReading(std::string_view bytes, const LineRule& rule, Reading reading)
{
    testing::MemoryLog log(bytes, rule, reading.way, reading.chunk, reading.blockSize);
    require(testing::linesHandedOn(log.reading) == testing::plainLinesShowing(bytes, rule));
    require(takeLinesOfDay(log.reading).empty()); // the end stays the end
    require(log.memory.readsAfterTheEnd == 0);
}

void checkScans(std::string_view tosserLog, std::string_view mailerLog, MailerLogVariant variant, Reading reading)
{
    const testing::PlainCounts expected = testing::countPlainly(mailerLog, fuzzDay, variant);
    std::string shown;
    Output out = captureOutput(shown);
    LineTotals totals;
    const std::int32_t untouched = 0x5A5A5A5A;
    std::int32_t units = untouched;
    testing::MemoryLog log(mailerLog, mailerRule(fuzzDay, variant), reading.way, reading.chunk, reading.blockSize);
    scanMailerLines(out, log.reading, variant, totals, units);
    require(flushOutput(out));
    for (auto counter : {&LineTotals::inCalls, &LineTotals::inRequests, &LineTotals::outCalls, &LineTotals::inBbs,
                         &LineTotals::inFax, &LineTotals::errors})
        require(totals.*counter == expected.line.*counter);
    const bool lineTwo = variant == MailerLogVariant::line2;
    require(static_cast<std::uint32_t>(units) == (lineTwo ? expected.units : static_cast<std::uint32_t>(untouched)));
    require(shown == std::string(expected.dots, '.'));

    const testing::PlainCounts tossed = testing::countPlainly(tosserLog, fuzzDay, variant);
    TosserTotals tosser;
    testing::MemoryLog tosserReading(tosserLog, tosserRule(fuzzDay), reading.way, reading.chunk, reading.blockSize);
    scanTosserLines(tosserReading.reading, tosser);
    require(tosser.inMessages == tossed.tosser.inMessages && tosser.outMessages == tossed.tosser.outMessages);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::array<std::string_view, 3> logs;
    for (std::size_t i = 0; i < 2; ++i) {
        std::size_t cut = input.find(logSeparator);
        logs[i] = input.substr(0, cut);
        input = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
    }
    logs[2] = input;

    const Reading reading = pickReading(size);
    for (std::string_view log : logs) {
        checkCutting(log);
        for (const LineRule& rule : {tosserRule(fuzzDay), mailerRule(fuzzDay, MailerLogVariant::line1),
                                     mailerRule(fuzzDay, MailerLogVariant::line2)})
            checkReading(log, rule, reading);
    }
    checkScans(logs[0], logs[1], MailerLogVariant::line1, reading);
    checkScans(logs[0], logs[2], MailerLogVariant::line2, reading);
    return 0;
}
