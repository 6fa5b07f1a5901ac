// Writes a tosser log and two mailer logs of realistic lines in one of several shapes, and
// the exact standard output the program must show for them (its clock time replaced by
// "HH:MM:SS").
//
//   generate_logs FOLDER TOTAL_BYTES "DD Mon" [SHAPE]
//
// SHAPE (default history):
//   history    months of history, about 2 % of the lines today, CR LF line ends
//   day        every line today, as in a log rotated daily
//   half       half of the lines today
//   long       history with every line 130 to 250 characters long
//   cr-inside  history with a carriage return somewhere inside every line
//   cr-only    history with lone carriage returns for line ends
//   lf         history with LF line ends
//   no-lf      history with no line ends at all: each log one line, read in 254-character pieces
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

struct Shape {
    std::string_view name;
    std::uint32_t todayHundredths; // chance of a line being today's, in hundredths of a percent
    std::string_view lineEnd;
    std::uint32_t shortestLine = 0; // a line is filled up to between these lengths, its end not counted
    std::uint32_t longestLine = 0;
    bool carriageReturnInside = false;
};

constexpr std::array<Shape, 8> shapes{{
    {"history", 200, "\r\n"},
    {"day", 10000, "\r\n"},
    {"half", 5000, "\r\n"},
    {"long", 200, "\r\n", 130, 250},
    {"cr-inside", 200, "\r\n", 0, 0, true},
    {"cr-only", 200, "\r"},
    {"lf", 200, "\n"},
    {"no-lf", 200, ""},
}};

constexpr std::size_t longestPiece = 254;

struct Writer {
    std::FILE* file = nullptr;
    std::string line;
    std::uint64_t written = 0;
    // Without line feeds a log is read in pieces of 254 characters (its carriage returns
    // dropped); only a line that starts a piece is read with its own columns.
    std::uint64_t readableCharacters = 0;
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
    std::uint32_t todayHundredths = 200;
    int month = 0;
    int day = 1;
    std::uint32_t linesLeftInDay = 0;

    std::string_view pickDate(Random& random, std::string& scratch, bool& isToday)
    {
        isToday = random.percent(todayHundredths);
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

// Gives the line its shape and writes it. True when the program reads the line as it was
// built (its columns, its message up to its line end); false when it is read only as a
// part of pieces that start elsewhere. `messageKept` tells whether the message still ends
// where it was built, as the charge units need.
bool endLine(Writer& writer, Random& random, const Shape& shape, bool& messageKept)
{
    std::string& line = writer.line;
    messageKept = true;
    if (shape.longestLine != 0 && line.size() < shape.longestLine) {
        std::size_t length = shape.shortestLine + random.below(shape.longestLine - shape.shortestLine + 1);
        if (line.size() < length) {
            line += ' ';
            while (line.size() < length)
                line += static_cast<char>('a' + random.below(26));
            messageKept = false;
        }
    }
    bool startsPiece = true;
    if (shape.lineEnd.find('\n') == std::string_view::npos) {
        startsPiece = writer.readableCharacters % longestPiece == 0;
        // Now and then a line runs up to the end of its piece, so that the next one starts
        // a piece and is read with its own columns.
        auto toPieceEnd = static_cast<std::size_t>(longestPiece - (writer.readableCharacters + line.size()) % longestPiece);
        if (toPieceEnd < 100 && random.percent(2500)) {
            line += ' ';
            while (--toPieceEnd > 0)
                line += static_cast<char>('a' + random.below(26));
        }
        writer.readableCharacters += line.size();
        messageKept = false; // the piece runs on into the next line
    }
    if (shape.carriageReturnInside)
        line.insert(1 + random.below(static_cast<std::uint32_t>(line.size() - 1)), 1, '\r');
    line += shape.lineEnd;
    std::fwrite(line.data(), 1, line.size(), writer.file);
    writer.written += line.size();
    return startsPiece;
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

void writeTosserLine(Writer& writer, Random& random, const Shape& shape, Calendar& calendar,
                     TosserExpectation& expected)
{
    std::string scratch;
    bool isToday = false;
    std::string_view date = calendar.pickDate(random, scratch, isToday);
    std::string& line = writer.line;
    startLine(line, random, date, "SQSH");
    std::uint32_t pick = random.below(100);
    bool endOfRun = false;
    std::uint32_t tossed = 0, sent = 0;
    if (!isToday && random.percent(5)) {
        line += "Tossing ";
        appendLongTail(line, random);
    } else if (pick < 12) {
        endOfRun = true;
        tossed = random.below(400);
        sent = random.below(120);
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
    bool messageKept = false;
    if (endLine(writer, random, shape, messageKept) && isToday && endOfRun) {
        expected.inMessages += tossed;
        expected.outMessages += sent;
    }
}

enum class MailerEvent { none, inCall, inRequest, outCall, inBbs, inFax, error, charge };

void writeMailerLine(Writer& writer, Random& random, const Shape& shape, Calendar& calendar, bool lineTwo,
                     LineCounts& expected, std::uint32_t& units, std::string& dots)
{
    std::string scratch;
    bool isToday = false;
    std::string_view date = calendar.pickDate(random, scratch, isToday);
    std::string& line = writer.line;
    startLine(line, random, date, "XEN ");
    std::uint32_t pick = random.below(1000);
    MailerEvent event = MailerEvent::none;
    std::uint32_t charge = 0;
    if (!isToday && random.percent(5)) {
        line += "Received ";
        appendLongTail(line, random);
    } else if (pick < 80) {
        event = MailerEvent::inCall;
        line += "Incoming call at ";
        appendNumber(line, 2400u << random.below(3));
        line += " bps";
    } else if (pick < 110) {
        event = MailerEvent::inRequest;
        line += "File request 'NODELIST.Z";
        appendNumber(line, random.below(100), 2);
        line += "' processed";
    } else if (pick < 210) {
        event = MailerEvent::outCall;
        line += "Dialling 0049-";
        appendNumber(line, random.below(10000));
        line += '-';
        appendNumber(line, random.below(1000000));
    } else if (pick < 230) {
        event = MailerEvent::inBbs;
        line += "Calling application BBS.BAT";
    } else if (pick < 235) {
        event = MailerEvent::inFax;
        line += "FAX receive session";
    } else if (pick < 255) {
        event = MailerEvent::error;
        line += "Error during mail session";
    } else if (pick < 305) {
        event = MailerEvent::charge;
        charge = random.below(100);
        line += "   Charge:      "; // the units end an 18- or 19-character message
        appendNumber(line, charge);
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
    bool messageKept = false;
    if (!endLine(writer, random, shape, messageKept) || !isToday)
        return;
    const char* dot = "";
    switch (event) {
    case MailerEvent::none:
        break;
    case MailerEvent::inCall:
        ++expected.inCalls;
        dot = lineTwo ? "" : ".";
        break;
    case MailerEvent::inRequest:
        ++expected.inRequests;
        dot = lineTwo ? "." : "";
        break;
    case MailerEvent::outCall:
        ++expected.outCalls;
        dot = lineTwo ? "" : ".";
        break;
    case MailerEvent::inBbs:
        ++expected.inBbs;
        dot = lineTwo ? "" : ".";
        break;
    case MailerEvent::inFax:
        ++expected.inFax;
        break;
    case MailerEvent::error:
        ++expected.errors;
        break;
    case MailerEvent::charge:
        if (lineTwo && messageKept)
            units += charge;
        break;
    }
    dots += dot;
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
    const Shape* shape = &shapes[0];
    if (argc == 5) {
        shape = nullptr;
        for (const Shape& candidate : shapes)
            if (candidate.name == argv[4])
                shape = &candidate;
    }
    if ((argc != 4 && argc != 5) || std::strlen(argv[3]) != 6 || shape == nullptr) {
        std::fprintf(stderr, "usage: %s FOLDER TOTAL_BYTES \"DD Mon\" [SHAPE]\nshapes:", argv[0]);
        for (const Shape& candidate : shapes)
            std::fprintf(stderr, " %.*s", static_cast<int>(candidate.name.size()), candidate.name.data());
        std::fprintf(stderr, "\n");
        return 2;
    }
    std::string folder = argv[1];
    std::uint64_t total = std::strtoull(argv[2], nullptr, 10);
    Random random{0x9E3779B97F4A7C15u};
    const Calendar start{argv[3], shape->todayHundredths};
    Calendar calendar = start;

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
        writeTosserLine(tosserLog, random, *shape, calendar, tosser);
    calendar = start;
    while (line1Log.written < total * 4 / 10)
        writeMailerLine(line1Log, random, *shape, calendar, false, line1, units, dots1);
    calendar = start;
    while (line2Log.written < total * 3 / 10)
        writeMailerLine(line2Log, random, *shape, calendar, true, line2, units, dots2);
    if (shape->lineEnd.find('\n') == std::string_view::npos) {
        // A line of another day last, so that no piece of the day is cut short by the end.
        calendar.todayHundredths = 0;
        writeTosserLine(tosserLog, random, *shape, calendar, tosser);
        writeMailerLine(line1Log, random, *shape, calendar, false, line1, units, dots1);
        writeMailerLine(line2Log, random, *shape, calendar, true, line2, units, dots2);
    }

    bool failed = false;
    for (Writer* writer : {&tosserLog, &line1Log, &line2Log})
        failed |= std::fclose(writer->file) != 0;

    std::string expected = expectedOutput(start.today, tosser, line1, line2, units, dots1 + dots2);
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
