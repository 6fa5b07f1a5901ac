#include "plain_counts.hpp"

#include "log_fields.hpp"
#include "reading_support.hpp"

#include <string>

namespace kestrow::testing {

namespace {

std::uint32_t readNumberPlainly(std::string_view text)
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
    const std::size_t at = message.find(key);
    return at == std::string_view::npos ? 0u : readNumberPlainly(message.substr(at + key.size()));
}

} // namespace

PlainCounts countPlainly(std::string_view bytes, const DateKey& day, MailerLogVariant variant)
{
    struct Keyword {
        std::string_view compared;
        std::int32_t LineTotals::*counter;
        bool dotOnLine1, dotOnLine2;
    };
    const Keyword keywords[] = {{"Incoming cal", &LineTotals::inCalls, true, false},
                                {"File reques", &LineTotals::inRequests, false, true},
                                {"Dialling", &LineTotals::outCalls, true, false},
                                {"Calling ap", &LineTotals::inBbs, true, false},
                                {"FAX receive sessio", &LineTotals::inFax, false, false},
                                {"Erro", &LineTotals::errors, false, false}};
    PlainCounts counts;
    for (const std::string& line : testing::plainLines(bytes)) {
        if (line.size() < shortestCutLine)
            continue;
        const LogLine cut = cutLogLine(line);
        if (cut.date != day.view())
            continue;
        if (cut.tag == "SQSH" && cut.message.substr(0, 3) == "End") {
            counts.tosser.outMessages += plainNumberAfter(cut.message, "sent=");
            counts.tosser.inMessages += plainNumberAfter(cut.message, "Toss=");
        }
        if (cut.tag != "XEN ")
            continue;
        for (const Keyword& keyword : keywords) {
            if (cut.message.substr(0, keyword.compared.size()) != keyword.compared)
                continue;
            addWrapping(counts.line.*keyword.counter, 1);
            counts.dots += (variant == MailerLogVariant::line1 ? keyword.dotOnLine1 : keyword.dotOnLine2) ? 1 : 0;
        }
        const bool charge = cut.message.substr(0, 9) == "   Charge";
        if (variant == MailerLogVariant::line2 && charge && (cut.message.size() == 18 || cut.message.size() == 19))
            counts.units += readNumberPlainly(cut.message.substr(16, cut.message.size() - 17));
    }
    return counts;
}

} // namespace kestrow::testing
