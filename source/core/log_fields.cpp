/*
 * Builds the rule a scan's lines must meet and tests lines against it, column by column.
 */
#include "log_fields.hpp"

#include <cstring>

namespace kestrow {

LineRule ruleFor(const DateKey& day, std::string_view tag, std::string_view messageStarts)
{
    LineRule rule{day, {}, {}};
    // Copies four characters at most; a shorter tag leaves zeros behind it.
    tag.copy(rule.tag.data(), rule.tag.size());
    for (char first : messageStarts)
        rule.messageStarts[static_cast<unsigned char>(first)] = true;
    return rule;
}

bool showsRule(std::string_view line, const LineRule& rule)
{
    // The length comes first: a line of 23 characters fails before column 23 is read.
    return line.size() >= shortestRuledLine &&
           std::memcmp(line.data() + LogColumns::date, rule.day.text.data(), LogColumns::dateWidth) == 0 &&
           std::memcmp(line.data() + LogColumns::tag, rule.tag.data(), LogColumns::tagWidth) == 0 &&
           rule.messageStarts[static_cast<unsigned char>(line[LogColumns::message])];
}

} // namespace kestrow
