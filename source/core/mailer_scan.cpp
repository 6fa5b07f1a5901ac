#include "mailer_scan.hpp"

#include "lines_of_day.hpp"
#include "log_fields.hpp"
#include "number_reading.hpp"

#include <array>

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

} // namespace

void scanMailerLines(Output& out, LogReader& log, const DateKey& key, MailerLogVariant variant,
                     LineTotals& totals, std::int32_t& units)
{
    bool lineTwo = variant == MailerLogVariant::line2;
    std::uint32_t chargeSum = 0;
    while (std::optional<std::string_view> line = readLineOfDay(log, key)) {
        LogLine cut = cutLogLine(*line);
        if (cut.tag != "XEN ")
            continue;
        for (const EventRule& rule : eventRules) {
            if (!cut.message.starts_with(rule.comparedPrefix))
                continue;
            addWrapping(totals.*rule.counter, 1);
            if (lineTwo ? rule.dotOnLine2 : rule.dotOnLine1)
                writeProgressDot(out);
        }
        if (lineTwo)
            chargeSum += chargeUnits(cut.message);
    }
    if (lineTwo)
        units = static_cast<std::int32_t>(chargeSum);
}

void scanMailerLog(Output& out, const DateKey& key, MailerLogVariant variant,
                   LineTotals& totals, std::int32_t& units)
{
    MailerLogFacts facts = factsOf(variant);
    LogHandle file;
    if (!openLog(facts.fileName, file)) {
        writeText(out, facts.missingMessage);
        return;
    }
    LogReader log;
    startLogReader(log, logHandleSource(file));
    scanMailerLines(out, log, key, variant, totals, units);
    closeLog(file);
}

} // namespace kestrow
