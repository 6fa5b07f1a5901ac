#include "mailer_scan.hpp"

#include <array>

namespace kestrow {

namespace {

// Each keyword is compared over one character fewer than its length.
struct EventRule {
    std::string_view keyword;
    std::size_t comparedLength;
    std::int32_t LineTotals::*counter;
    bool dotOnLine1;
    bool dotOnLine2;
};

// No two of the compared beginnings can match the same message, so a line raises at most one
// counter although the scan tries every rule.
constexpr std::array<EventRule, 6> eventRules{{
    {"Incoming call", 12, &LineTotals::inCalls, true, false},
    {"File request", 11, &LineTotals::inRequests, false, true},
    {"Dialling ", 8, &LineTotals::outCalls, true, false},
    {"Calling app", 10, &LineTotals::inBbs, true, false},
    {"FAX receive session", 18, &LineTotals::inFax, false, false},
    {"Error", 4, &LineTotals::errors, false, false},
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
    // The size counts the line feed: one digit at 16 and the line feed at 17 make 18, two digits
    // make 19.
    if (message.size() == 18)
        return readNumber(message.substr(16, 1));
    if (message.size() == 19)
        return readNumber(message.substr(16, 2));
    return 0;
}

} // namespace

void scanMailerLines(Output& out, LogFile& log, const DateKey& key, MailerLogVariant variant,
                     LineTotals& totals, std::int32_t& units)
{
    bool lineTwo = variant == MailerLogVariant::line2;
    std::uint32_t chargeSum = 0;
    while (std::optional<std::string_view> line = readLineOfDay(log, key)) {
        LogLine cut = cutLogLine(*line);
        if (cut.tag != "XEN ")
            continue;
        for (const EventRule& rule : eventRules) {
            if (!cut.message.starts_with(rule.keyword.substr(0, rule.comparedLength)))
                continue;
            addWrapping(totals.*rule.counter, 1);
            if (lineTwo ? rule.dotOnLine2 : rule.dotOnLine1)
                writeProgressDot(out);
        }
        if (lineTwo)
            chargeSum += chargeUnits(cut.message);
    }
    // Set, not added to: a log without charges gives 0, while one that did not open leaves units
    // untouched.
    if (lineTwo)
        units = static_cast<std::int32_t>(chargeSum);
}

void scanMailerLog(Output& out, int directoryFd, const DateKey& key, MailerLogVariant variant,
                   LineTotals& totals, std::int32_t& units)
{
    MailerLogFacts facts = factsOf(variant);
    LogFile log;
    if (!openLogFile(log, directoryFd, facts.fileName)) {
        writeText(out, facts.missingMessage);
        return;
    }
    scanMailerLines(out, log, key, variant, totals, units);
    closeLogFile(log);
}

} // namespace kestrow
