// Arbitrary bytes as the three logs, through reading, cutting and both kinds of scan,
// held against a plain byte-by-byte reading of the same bytes. Each input is read with one
// of the ways of marking a block that the processor has (and the walk that goes with it),
// so that every way is held against the plain reading.
//
// Input: the tosser log, a record separator byte (30), the mailer log of line 1,
// another separator, the mailer log of line 2 (which may hold further separators).
#include "block_marks.hpp"
#include "date_key.hpp"
#include "lines_of_day.hpp"
#include "log_fields.hpp"
#include "log_reader.hpp"
#include "memory_source.hpp"
#include "mailer_scan.hpp"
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

// ---- The plain reading: one byte at a time, nothing shared with the program ----

std::vector<std::string> plainPieces(std::string_view bytes)
{
    std::vector<std::string> pieces(1);
    for (char c : bytes) {
        if (c == 26)
            break;
        if (c == '\r')
            continue;
        pieces.back() += c;
        if (c == '\n' || pieces.back().size() == 254)
            pieces.emplace_back();
    }
    if (pieces.back().empty())
        pieces.pop_back();
    return pieces;
}

std::string_view plainField(std::string_view piece, std::size_t first, std::size_t width)
{
    return first < piece.size() ? piece.substr(first, width) : std::string_view();
}

bool plainIsOfDay(std::string_view piece, std::string_view tag)
{
    return piece.size() > 10 && plainField(piece, 2, 6) == fuzzDay.view() && plainField(piece, 18, 4) == tag;
}

std::uint32_t plainNumber(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && std::string_view(" \t\n\v\f\r").find(text[at]) != std::string_view::npos)
        ++at;
    std::uint32_t sign = 1;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        sign = text[at++] == '-' ? 0xFFFFFFFFu : 1u;
    std::uint32_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = value * 10u + static_cast<std::uint32_t>(text[at] - '0');
    return value * sign;
}

std::uint32_t plainNumberAfter(std::string_view message, std::string_view key)
{
    std::size_t at = message.find(key);
    return at == std::string_view::npos ? 0u : plainNumber(message.substr(at + key.size()));
}

// ---- Checks ----

struct Reading {
    std::size_t chunk;
    std::size_t bufferSize;
};

// Block boundaries and buffer ends at varied places; small buffers also keep each run cheap.
Reading pickReading(std::size_t inputSize)
{
    constexpr std::array<std::size_t, 7> chunks{0, 1, 7, 254, 255, 256, 4096};
    constexpr std::array<std::size_t, 3> bufferSizes{smallestLogBuffer, smallestLogBuffer + 63, 4096};
    return {chunks[inputSize % chunks.size()], bufferSizes[inputSize / chunks.size() % bufferSizes.size()]};
}

bool within(std::string_view part, std::string_view whole)
{
    return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

void checkReadingAndCutting(std::string_view bytes, Reading reading)
{
    std::vector<std::string> expected = plainPieces(bytes);
    testing::MemoryLog memory(bytes, reading.chunk, reading.bufferSize);
    LogReader& log = memory.reader;
    std::size_t count = 0;
    while (std::optional<std::string_view> line = readLogLine(log)) {
        require(count < expected.size() && *line == expected[count]);
        LogLine cut = cutLogLine(*line);
        for (std::string_view field : {cut.status, cut.date, cut.time, cut.tag, cut.message})
            require(within(field, *line));
        require(cut.status == plainField(*line, 0, 1) && cut.date == plainField(*line, 2, 6));
        require(cut.time == plainField(*line, 9, 8) && cut.tag == plainField(*line, 18, 4));
        require(cut.message == plainField(*line, 23, std::string_view::npos));
        require(isLineOfDay(*line, fuzzDay) == (line->size() > 10 && cut.date == fuzzDay.view()));
        ++count;
    }
    require(count == expected.size());
    require(!readLogLine(log).has_value()); // the end stays the end
}

// The pieces of the day, which the scans see, against the plain reading and the column rule.
void checkLinesOfDay(std::string_view bytes, Reading reading)
{
    std::vector<std::string> expected;
    for (const std::string& piece : plainPieces(bytes))
        if (piece.size() > 10 && plainField(piece, 2, 6) == fuzzDay.view())
            expected.push_back(piece);
    testing::MemoryLog memory(bytes, reading.chunk, reading.bufferSize);
    std::size_t count = 0;
    while (std::optional<std::string_view> line = readLineOfDay(memory.reader, fuzzDay)) {
        require(count < expected.size() && *line == expected[count]);
        ++count;
    }
    require(count == expected.size());
    require(!readLineOfDay(memory.reader, fuzzDay).has_value());
}

// One of the ways of marking a block this processor has, picked by the input.
void pickBlockMarking(std::size_t inputSize)
{
    std::vector<BlockMarking> ways;
    for (BlockMarking way : {BlockMarking::plain, BlockMarking::sse2, BlockMarking::avx2, BlockMarking::avx512})
        if (canMarkBlockWith(way))
            ways.push_back(way);
    require(chooseBlockMarking(ways[inputSize / 3 % ways.size()]));
    // And one of the walks over a block's lines, or the one the blocks ask for.
    constexpr std::array<LineWalk, 3> walks{LineWalk::asTheBlocksAsk, LineWalk::everyLine, LineWalk::linesWorthALook};
    chooseLineWalk(walks[inputSize / 5 % walks.size()]);
    // And whether the next block is read while the last one is walked.
    chooseReadAhead(inputSize / 7 % 2 == 0 ? ReadAheadUse::always : ReadAheadUse::never);
}

void checkTosserScan(std::string_view bytes, Reading reading)
{
    TosserTotals expected;
    for (const std::string& piece : plainPieces(bytes)) {
        std::string_view message = plainField(piece, 23, std::string_view::npos);
        if (!plainIsOfDay(piece, "SQSH") || message.substr(0, 3) != "End")
            continue;
        expected.outMessages += plainNumberAfter(message, "sent=");
        expected.inMessages += plainNumberAfter(message, "Toss=");
    }
    TosserTotals totals;
    testing::MemoryLog log(bytes, reading.chunk, reading.bufferSize);
    scanTosserLines(log.reader, fuzzDay, totals);
    require(totals.inMessages == expected.inMessages && totals.outMessages == expected.outMessages);
}

void checkMailerScan(std::string_view bytes, Reading reading, MailerLogVariant variant)
{
    bool lineTwo = variant == MailerLogVariant::line2;
    std::array<std::uint32_t, 6> expected{};
    std::uint32_t expectedUnits = 0;
    std::size_t expectedDots = 0;
    for (const std::string& piece : plainPieces(bytes)) {
        if (!plainIsOfDay(piece, "XEN "))
            continue;
        std::string_view message = plainField(piece, 23, std::string_view::npos);
        constexpr std::array<std::string_view, 6> prefixes{"Incoming cal", "File reques", "Dialling",
                                                          "Calling ap",   "FAX receive sessio", "Erro"};
        for (std::size_t rule = 0; rule < prefixes.size(); ++rule) {
            if (message.substr(0, prefixes[rule].size()) != prefixes[rule])
                continue;
            ++expected[rule];
            bool dot = lineTwo ? rule == 1 : (rule == 0 || rule == 2 || rule == 3);
            expectedDots += dot ? 1 : 0;
        }
        if (lineTwo && message.substr(0, 9) == "   Charge" && (message.size() == 18 || message.size() == 19))
            expectedUnits += plainNumber(message.substr(16, message.size() - 17));
    }

    std::string shown;
    Output out = captureOutput(shown);
    LineTotals totals;
    const std::int32_t untouched = 0x5A5A5A5A;
    std::int32_t units = untouched;
    testing::MemoryLog log(bytes, reading.chunk, reading.bufferSize);
    scanMailerLines(out, log.reader, fuzzDay, variant, totals, units);
    require(flushOutput(out));

    std::array<std::int32_t, 6> counted{totals.inCalls, totals.inRequests, totals.outCalls,
                                        totals.inBbs,   totals.inFax,      totals.errors};
    for (std::size_t rule = 0; rule < counted.size(); ++rule)
        require(static_cast<std::uint32_t>(counted[rule]) == expected[rule]);
    require(static_cast<std::uint32_t>(units) == (lineTwo ? expectedUnits : static_cast<std::uint32_t>(untouched)));
    require(shown == std::string(expectedDots, '.'));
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

    Reading reading = pickReading(size);
    pickBlockMarking(size);
    for (std::string_view log : logs) {
        checkReadingAndCutting(log, reading);
        checkLinesOfDay(log, reading);
    }
    checkTosserScan(logs[0], reading);
    checkMailerScan(logs[1], reading, MailerLogVariant::line1);
    checkMailerScan(logs[2], reading, MailerLogVariant::line2);
    return 0;
}
