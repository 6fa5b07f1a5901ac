#include "mailer_scan.hpp"

#include "log_faults.hpp"
#include "log_fields.hpp"
#include "number_reading.hpp"
#include "reading/log_reading.hpp"

#include <array>
#include <bit>
#include <span>
#include <string>

namespace kestrow {

namespace {

// Each keyword is compared over one character fewer than its length: the prefix held here.
struct EventRule {
    std::string_view comparedPrefix;
    std::int32_t LineTotals::*counter;
    bool dotOnLine1;
    bool dotOnLine2;
};

constexpr std::array<EventRule, 6> eventRules{{
    {"Incoming cal", &LineTotals::inCalls, true, false},
    {"File reques", &LineTotals::inRequests, false, true},
    {"Dialling", &LineTotals::outCalls, true, false},
    {"Calling ap", &LineTotals::inBbs, true, false},
    {"FAX receive sessio", &LineTotals::inFax, false, false},
    {"Erro", &LineTotals::errors, false, false},
}};

struct MailerLogFacts {
    std::string_view fileName;
    std::string_view missingMessage;
};

MailerLogFacts factsOf(MailerLogVariant variant)
{
    if (variant == MailerLogVariant::line1)
        return {"XENIA1.LOG", "Konnte kein XENIA1.LOG fuer mich finden !\n"};
    return {"XENIA2.LOG", "Konnte kein XENIA2.LOG fuer mich finden !\n"};
}

// The units stand in the last one or two characters before the line end of
// an 18- or 19-character message.
std::uint32_t chargeUnits(std::string_view message)
{
    if (!message.starts_with("   Charge"))
        return 0;
    if (message.size() == 18)
        return readNumber(message.substr(16, 1));
    if (message.size() == 19)
        return readNumber(message.substr(16, 2));
    return 0;
}

// The rules as compares of whole words at the message's start (column 23), chosen by the
// message's first two characters, so that a line of the day costs a few compares and no
// guesswork of the processor over which rule it is.
struct PrefixTest {
    std::uint64_t head = 0, headMask = 0;     // message characters 0 to 7
    std::uint64_t middle = 0, middleMask = 0; // 8 to 15
    std::uint16_t tail = 0, tailMask = 0;     // 16 and 17
    std::size_t shortestLine = 0;             // the line holds the whole prefix
};

constexpr std::size_t messageColumn = LogColumns::message;
// Rule 0 is no rule: the one of every slot that no prefix takes. It holds for any line, and
// what it counts is never read.
constexpr std::size_t chargeRule = eventRules.size() + 1;
constexpr std::string_view chargePrefix = "   Charge";

// The characters of `text` from `from` on as one word, as wordAt reads them from memory; zeros
// past the text's end.
template<typename Word>
constexpr Word wordOf(std::string_view text, std::size_t from)
{
    std::array<char, sizeof(Word)> bytes{};
    for (std::size_t at = 0; at < bytes.size() && from + at < text.size(); ++at)
        bytes[at] = text[from + at];
    return std::bit_cast<Word>(bytes);
}

constexpr PrefixTest prefixTest(std::string_view prefix)
{
    constexpr std::string_view allBits = "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF";
    const std::string_view mask = allBits.substr(0, prefix.size());
    return {wordOf<std::uint64_t>(prefix, 0),  wordOf<std::uint64_t>(mask, 0),
            wordOf<std::uint64_t>(prefix, 8),  wordOf<std::uint64_t>(mask, 8),
            wordOf<std::uint16_t>(prefix, 16), wordOf<std::uint16_t>(mask, 16),
            messageColumn + prefix.size()};
}

// The slot of a rule: its prefix's first two characters, mixed so that no two rules share one.
constexpr std::size_t slotOf(char first, char second)
{
    return (static_cast<unsigned char>(first) + 3u * static_cast<unsigned char>(second)) & 0xFFu;
}

constexpr std::size_t slotOf(std::string_view prefix) { return slotOf(prefix[0], prefix[1]); }

// The same from the message's first word where it holds them in order, else from the bytes.
inline std::size_t slotOf(std::uint64_t head, const char* line)
{
    if constexpr (std::endian::native == std::endian::little)
        return (head + 3u * (head >> 8)) & 0xFFu;
    return slotOf(line[messageColumn], line[messageColumn + 1]);
}

struct RuleTables {
    std::array<PrefixTest, chargeRule + 1> tests{};
    std::array<std::uint8_t, 256> bySlot{}; // 0 where no rule's prefix starts that way
};

constexpr RuleTables buildRuleTables()
{
    RuleTables tables;
    auto add = [&tables](std::size_t rule, std::string_view prefix) {
        tables.tests[rule] = prefixTest(prefix);
        tables.bySlot[slotOf(prefix)] = static_cast<std::uint8_t>(rule);
    };
    for (std::size_t rule = 0; rule < eventRules.size(); ++rule)
        add(rule + 1, eventRules[rule].comparedPrefix);
    add(chargeRule, chargePrefix);
    return tables;
}

constexpr RuleTables ruleTables = buildRuleTables();

// Every rule is found in its own slot: where two prefixes shared one, the later would hide the
// earlier.
constexpr bool everyRuleHasItsSlot()
{
    bool own = ruleTables.bySlot[slotOf(chargePrefix)] == chargeRule;
    for (std::size_t rule = 0; rule < eventRules.size(); ++rule)
        own = own && ruleTables.bySlot[slotOf(eventRules[rule].comparedPrefix)] == rule + 1;
    return own;
}
static_assert(everyRuleHasItsSlot(), "two keywords share a slot of the prefix tables: change slotOf's mix");

} // namespace

LineRule mailerRule(const DateKey& key, MailerLogVariant variant)
{
    std::string firstCharacters;
    for (const EventRule& rule : eventRules)
        firstCharacters += rule.comparedPrefix.front();
    if (variant == MailerLogVariant::line2)
        firstCharacters += chargePrefix.front();
    return ruleFor(key, "XEN ", firstCharacters);
}

void scanMailerLines(Output& out, LogReading& reading, MailerLogVariant variant, LineTotals& totals,
                     std::int32_t& units)
{
    const bool lineTwo = variant == MailerLogVariant::line2;
    const RuleTables& tables = ruleTables;
    std::array<std::uint32_t, chargeRule + 1> dotted{};
    for (std::size_t rule = 0; rule < eventRules.size(); ++rule)
        dotted[rule + 1] = (lineTwo ? eventRules[rule].dotOnLine2 : eventRules[rule].dotOnLine1) ? 1 : 0;
    std::array<std::uint32_t, chargeRule + 1> counted{};
    std::uint32_t chargeSum = 0;
    for (auto lines = takeLinesOfDay(reading); !lines.empty(); lines = takeLinesOfDay(reading)) {
        std::uint32_t dots = 0;
        for (std::string_view line : lines) {
            // The reading handed on only lines that show the mailer's rule. Whole words
            // may be read past a line's end; the length test keeps what lies there from counting.
            const char* at = line.data();
            const auto head = wordAt<std::uint64_t>(at + messageColumn);
            const auto middle = wordAt<std::uint64_t>(at + messageColumn + 8);
            const auto tail = wordAt<std::uint16_t>(at + messageColumn + 16);
            auto holds = [&](const PrefixTest& test) {
                std::uint64_t differences = ((head ^ test.head) & test.headMask) |
                                            ((middle ^ test.middle) & test.middleMask) |
                                            static_cast<std::uint64_t>((tail ^ test.tail) & test.tailMask);
                return static_cast<std::uint32_t>(differences == 0) &
                       static_cast<std::uint32_t>(line.size() >= test.shortestLine);
            };
            const std::size_t rule = tables.bySlot[slotOf(head, at)];
            // Sums, not jumps: whether the rule holds is no guess left to the processor.
            const std::uint32_t holding = holds(tables.tests[rule]);
            counted[rule] += holding;
            dots += dotted[rule] * holding;
            // One jump, rarely taken.
            if ((static_cast<std::uint32_t>(lineTwo) & holding & static_cast<std::uint32_t>(rule == chargeRule)) != 0)
                chargeSum += chargeUnits(line.substr(messageColumn));
        }
        writeProgressDots(out, dots);
    }
    for (std::size_t rule = 0; rule < eventRules.size(); ++rule)
        addWrapping(totals.*eventRules[rule].counter, counted[rule + 1]);
    if (lineTwo)
        units = static_cast<std::int32_t>(chargeSum);
}

void scanMailerLog(Output& out, const DateKey& key, MailerLogVariant variant, LineTotals& totals,
                   std::int32_t& units)
{
    MailerLogFacts facts = factsOf(variant);
    LogReading reading;
    LogFault refusal;
    if (!openLogReading(facts.fileName, mailerRule(key, variant), reading, refusal)) {
        writeText(out, facts.missingMessage);
        noteLogFault(out, facts.fileName, refusal);
        return;
    }
    scanMailerLines(out, reading, variant, totals, units);
    noteLogFault(out, facts.fileName, endLogReading(reading));
}

} // namespace kestrow
