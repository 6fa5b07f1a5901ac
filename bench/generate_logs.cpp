// Writes a tosser log and two mailer logs of realistic lines, months of history with
// about 2 % of the lines dated today, and the exact standard output the program must
// show for them (its clock time replaced by "HH:MM:SS").
//
//   generate_logs FOLDER TOTAL_BYTES "DD Mon"
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

struct Random {
    std::uint64_t state;

    std::uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<std::uint32_t>(state >> 32);
    }
    std::uint32_t below(std::uint32_t bound) { return static_cast<std::uint32_t>((std::uint64_t{next()} * bound) >> 32); }
    bool percent(std::uint32_t hundredths) { return below(10000) < hundredths; }
};

struct Writer {
    std::FILE* file = nullptr;
    std::string line;
    std::uint64_t written = 0;
};

struct LineCounts {
    std::int32_t inCalls = 0, inRequests = 0, outCalls = 0, inBbs = 0, inFax = 0, errors = 0;
};

constexpr std::array<std::string_view, 12> monthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<int, 12> monthDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr std::array<char, 6> statusMarks{'+', ':', '#', ' ', '!', '~'};

void appendNumber(std::string& to, std::uint64_t value, std::size_t minimumDigits = 1)
{
    char digits[24];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 || count < minimumDigits);
    while (count > 0)
        to += digits[--count];
}

// Walks day by day through the history; every line is today's with a chance of 2 %.
struct Calendar {
    std::string today;
    int month = 0;
    int day = 1;
    std::uint32_t linesLeftInDay = 0;

    std::string_view pickDate(Random& random, std::string& scratch, bool& isToday)
    {
        isToday = random.percent(200);
        if (isToday)
            return today;
        for (;;) {
            if (linesLeftInDay == 0) {
                linesLeftInDay = 2000 + random.below(8000);
                if (++day > monthDays[static_cast<std::size_t>(month)]) {
                    day = 1;
                    month = (month + 1) % 12;
                }
            }
            --linesLeftInDay;
            scratch.clear();
            appendNumber(scratch, static_cast<std::uint64_t>(day), 2);
            scratch += ' ';
            scratch += monthNames[static_cast<std::size_t>(month)];
            if (scratch != today)
                return scratch;
            linesLeftInDay = 0; // the same day of another year would count as today
        }
    }
};

void startLine(std::string& line, Random& random, std::string_view date, std::string_view tag)
{
    line.clear();
    line += statusMarks[random.below(statusMarks.size())];
    line += ' ';
    line += date;
    line += ' ';
    appendNumber(line, random.below(24), 2);
    line += ':';
    appendNumber(line, random.below(60), 2);
    line += ':';
    appendNumber(line, random.below(60), 2);
    line += ' ';
    line += tag;
    line += ' ';
}

void endLine(Writer& writer)
{
    writer.line += "\r\n";
    std::fwrite(writer.line.data(), 1, writer.line.size(), writer.file);
    writer.written += writer.line.size();
}

// A line far past the 254-character pieces, of letters only, so no piece looks dated.
void appendLongTail(std::string& line, Random& random)
{
    std::uint32_t length = 260 + random.below(900);
    for (std::uint32_t i = 0; i < length; ++i)
        line += static_cast<char>(i % 9 == 8 ? ' ' : 'a' + static_cast<char>(random.below(26)));
}

void appendNode(std::string& line, Random& random)
{
    line += "2:";
    appendNumber(line, 200 + random.below(60));
    line += '/';
    appendNumber(line, random.below(3000));
}

struct TosserExpectation {
    std::uint32_t inMessages = 0;
    std::uint32_t outMessages = 0;
};

void writeTosserLine(Writer& writer, Random& random, Calendar& calendar, TosserExpectation& expected)
{
    std::string scratch;
    bool isToday = false;
    std::string_view date = calendar.pickDate(random, scratch, isToday);
    std::string& line = writer.line;
    startLine(line, random, date, "SQSH");
    std::uint32_t pick = random.below(100);
    if (!isToday && random.percent(5)) {
        line += "Tossing ";
        appendLongTail(line, random);
    } else if (pick < 12) {
        std::uint32_t tossed = random.below(400);
        std::uint32_t sent = random.below(120);
        line += "End.  Toss=";
        appendNumber(line, tossed);
        line += " (";
        appendNumber(line, random.below(40));
        line += "/s), sent=";
        appendNumber(line, sent);
        line += " (";
        appendNumber(line, random.below(20));
        line += "/s), mem=";
        appendNumber(line, 200 + random.below(300));
        line += 'K';
        if (isToday) {
            expected.inMessages += tossed;
            expected.outMessages += sent;
        }
    } else if (pick < 24) {
        line += "Begin, Squish v1.11";
    } else if (pick < 60) {
        line += "Tossing area FIDO.GER.";
        appendNumber(line, random.below(90));
        line += " (";
        appendNumber(line, random.below(50));
        line += " msgs)";
    } else if (pick < 80) {
        line += "Scanning area NET.LOCAL";
    } else if (pick < 92) {
        line += "Packing mail for ";
        appendNode(line, random);
    } else {
        line += "Compressing 0000FFFF.MO";
        appendNumber(line, random.below(10));
    }
    endLine(writer);
}

void writeMailerLine(Writer& writer, Random& random, Calendar& calendar, bool lineTwo, LineCounts& expected,
                     std::uint32_t& units, std::string& dots)
{
    std::string scratch;
    bool isToday = false;
    std::string_view date = calendar.pickDate(random, scratch, isToday);
    std::string& line = writer.line;
    startLine(line, random, date, "XEN ");
    std::uint32_t pick = random.below(1000);
    if (!isToday && random.percent(5)) {
        line += "Received ";
        appendLongTail(line, random);
    } else if (pick < 80) {
        line += "Incoming call at ";
        appendNumber(line, 2400u << random.below(3));
        line += " bps";
        if (isToday) {
            ++expected.inCalls;
            dots += lineTwo ? "" : ".";
        }
    } else if (pick < 110) {
        line += "File request 'NODELIST.Z";
        appendNumber(line, random.below(100), 2);
        line += "' processed";
        if (isToday) {
            ++expected.inRequests;
            dots += lineTwo ? "." : "";
        }
    } else if (pick < 210) {
        line += "Dialling 0049-";
        appendNumber(line, random.below(10000));
        line += '-';
        appendNumber(line, random.below(1000000));
        if (isToday) {
            ++expected.outCalls;
            dots += lineTwo ? "" : ".";
        }
    } else if (pick < 230) {
        line += "Calling application BBS.BAT";
        if (isToday) {
            ++expected.inBbs;
            dots += lineTwo ? "" : ".";
        }
    } else if (pick < 235) {
        line += "FAX receive session";
        if (isToday)
            ++expected.inFax;
    } else if (pick < 255) {
        line += "Error during mail session";
        if (isToday)
            ++expected.errors;
    } else if (pick < 305) {
        std::uint32_t charge = random.below(100);
        line += "   Charge:      "; // the units end an 18- or 19-character message
        appendNumber(line, charge);
        if (isToday && lineTwo)
            units += charge;
    } else if (pick < 450) {
        line += "CONNECT ";
        appendNumber(line, 2400u << random.below(3));
        line += "/ARQ/V42BIS";
    } else if (pick < 600) {
        line += "Mail session with ";
        appendNode(line, random);
        line += " completed";
    } else if (pick < 750) {
        line += "Received file 0000FFFF.MO";
        appendNumber(line, random.below(10));
        line += " (";
        appendNumber(line, random.below(200000));
        line += " bytes), CPS: ";
        appendNumber(line, random.below(1700));
        line += " (";
        appendNumber(line, random.below(100));
        line += "%)";
    } else if (pick < 850) {
        line += "Remote uses FrontDoor 2.12, Sysop: Hans Muster";
    } else if (pick < 950) {
        line += "Session time: 00:0";
        appendNumber(line, random.below(10));
        line += ':';
        appendNumber(line, random.below(60), 2);
    } else {
        line += "Hangup";
    }
    endLine(writer);
}

bool openWriter(Writer& writer, const std::string& folder, const char* name)
{
    std::string path = folder + "/" + name;
    writer.file = std::fopen(path.c_str(), "wb");
    if (writer.file == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    static char buffers[3][1 << 20];
    static int next = 0;
    std::setvbuf(writer.file, buffers[next++ % 3], _IOFBF, sizeof buffers[0]);
    return true;
}

void appendCount(std::string& to, std::int32_t value)
{
    if (value < 0) {
        to += '-';
        appendNumber(to, 0u - static_cast<std::uint32_t>(value));
    } else {
        appendNumber(to, static_cast<std::uint32_t>(value));
    }
}

std::string expectedOutput(const std::string& today, const TosserExpectation& tosser, const LineCounts& line1,
                           const LineCounts& line2, std::uint32_t units, const std::string& dots)
{
    std::string out = "Kestrow 0.60\xE1\nScanne und verarbeite LOGS \n" + dots;
    if (tosser.inMessages == 0 && line1.inCalls == 0 && line2.inCalls == 0)
        return out + "Entweder war heute nix los , oder es sind keine LOGS da!";
    out += "\033[2J\nKSTRW - Kestrow - v0.60\xE1\n\n*** actual date: " + today +
           "   *** actual time HH:MM:SS ***\n\n** Squish.Log ************\n* In   Msg: ";
    appendNumber(out, tosser.inMessages);
    out += "\n* Out  Msg: ";
    appendNumber(out, tosser.outMessages);
    out += "\n\n** Xenia Line1**  ** Xenia Line2** \n";
    struct Row {
        const char* label;
        std::int32_t LineCounts::*counter;
    };
    const Row rows[] = {{"* In Calls: ", &LineCounts::inCalls}, {"* In Reqs : ", &LineCounts::inRequests},
                        {"* OutCalls: ", &LineCounts::outCalls}, {"* In BBS  : ", &LineCounts::inBbs},
                        {"* In FAX  : ", &LineCounts::inFax},    {"* Errors  : ", &LineCounts::errors}};
    for (const Row& row : rows) {
        out += row.label;
        appendCount(out, line1.*row.counter);
        out += "\t  ";
        out += row.label;
        appendCount(out, line2.*row.counter);
        out += '\n';
    }
    out += "            \t  * Units   : ";
    appendCount(out, static_cast<std::int32_t>(units));
    out += '\n';
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || std::strlen(argv[3]) != 6) {
        std::fprintf(stderr, "usage: %s FOLDER TOTAL_BYTES \"DD Mon\"\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    std::uint64_t total = std::strtoull(argv[2], nullptr, 10);
    Random random{0x9E3779B97F4A7C15u};
    Calendar calendar;
    calendar.today = argv[3];

    Writer tosserLog, line1Log, line2Log;
    if (!openWriter(tosserLog, folder, "SQUISH.LOG") || !openWriter(line1Log, folder, "XENIA1.LOG") ||
        !openWriter(line2Log, folder, "XENIA2.LOG"))
        return 1;

    // The logs take 30 %, 40 % and 30 % of the bytes, each its own months of history.
    TosserExpectation tosser;
    LineCounts line1, line2;
    std::uint32_t units = 0;
    std::string dots1, dots2;
    while (tosserLog.written < total * 3 / 10)
        writeTosserLine(tosserLog, random, calendar, tosser);
    calendar = Calendar{calendar.today};
    while (line1Log.written < total * 4 / 10)
        writeMailerLine(line1Log, random, calendar, false, line1, units, dots1);
    calendar = Calendar{calendar.today};
    while (line2Log.written < total * 3 / 10)
        writeMailerLine(line2Log, random, calendar, true, line2, units, dots2);

    bool failed = false;
    for (Writer* writer : {&tosserLog, &line1Log, &line2Log})
        failed |= std::fclose(writer->file) != 0;

    std::string expected = expectedOutput(calendar.today, tosser, line1, line2, units, dots1 + dots2);
    std::string expectedPath = folder + "/expected-output";
    std::FILE* file = std::fopen(expectedPath.c_str(), "wb");
    failed |= file == nullptr || std::fwrite(expected.data(), 1, expected.size(), file) != expected.size() ||
              std::fclose(file) != 0;
    if (failed) {
        std::perror(folder.c_str());
        return 1;
    }
    return 0;
}
