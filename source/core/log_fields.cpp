#include "log_fields.hpp"

#include <cstring>

namespace kestrow {

LogLine cutLogLine(std::string_view line)
{
    auto field = [line](std::size_t first, std::size_t width) {
        return first < line.size() ? line.substr(first, width) : std::string_view();
    };
    using C = LogColumns;
    return {field(C::status, 1), field(C::date, C::dateWidth), field(C::time, C::timeWidth),
            field(C::tag, C::tagWidth), field(C::message, std::string_view::npos)};
}

LineRule ruleFor(const DateKey& day, std::string_view tag, std::string_view messageStarts)
{
    LineRule rule{day, {}, {}};
    tag.copy(rule.tag.data(), rule.tag.size());
    for (char first : messageStarts)
        rule.messageStarts[static_cast<unsigned char>(first)] = true;
    return rule;
}

bool showsRule(std::string_view line, const LineRule& rule)
{
    return line.size() >= shortestRuledLine &&
           std::memcmp(line.data() + LogColumns::date, rule.day.text.data(), LogColumns::dateWidth) == 0 &&
           std::memcmp(line.data() + LogColumns::tag, rule.tag.data(), LogColumns::tagWidth) == 0 &&
           rule.messageStarts[static_cast<unsigned char>(line[LogColumns::message])];
}

} // namespace kestrow
