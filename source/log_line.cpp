#include "log_line.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrow {

namespace {

constexpr std::size_t bufferCapacity = 128 * 1024;
constexpr char endOfFileMark = 26; // Ctrl-Z
constexpr std::size_t chunkSize = 64;
// A chunk's examination reads from the byte before it to the month column of its last byte.
constexpr std::size_t chunkReach = chunkSize + 7;

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return asciiLower(x) == asciiLower(y);
           });
}

std::size_t readFromSource(LogFile& log, char* into, std::size_t space)
{
    if (log.fd < 0) {
        std::size_t take = std::min(space, log.memory.size());
        if (log.memoryChunk != 0)
            take = std::min(take, log.memoryChunk);
        if (take != 0) // an empty view may hold no pointer at all
            std::memcpy(into, log.memory.data(), take);
        log.memory.remove_prefix(take);
        return take;
    }
    if (space > log.fileBytesLeft)
        space = static_cast<std::size_t>(log.fileBytesLeft);
    if (space == 0)
        return 0;
    for (;;) {
        ssize_t got = ::read(log.fd, into, space);
        if (got >= 0) {
            log.fileBytesLeft -= static_cast<std::uint64_t>(got);
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR)
            return 0; // a read error ends the log like its end
    }
}

// Moves the unread bytes to the front and reads more behind them.
bool refill(LogFile& log)
{
    if (log.sourceEnded)
        return false;
    char* data = log.buffer.data();
    if (log.begin > 0) {
        std::memmove(data, data + log.begin, log.end - log.begin);
        log.end -= log.begin;
        log.begin = 0;
    }
    std::size_t got = readFromSource(log, data + log.end, log.buffer.size() - log.end);
    if (got == 0) {
        log.sourceEnded = true;
        return false;
    }
    if (const void* mark = std::memchr(data + log.end, endOfFileMark, got)) {
        got = static_cast<std::size_t>(static_cast<const char*>(mark) - (data + log.end));
        log.sourceEnded = true;
    }
    log.end += got;
    return got > 0;
}

// The plain byte-by-byte reading, for lines that hold stray carriage returns,
// run past a piece, cross the end of the buffer or end the file.
std::optional<std::string_view> readPieceSlowly(LogFile& log)
{
    log.piece.clear();
    for (;;) {
        if (log.begin == log.end && !refill(log))
            break;
        char c = log.buffer[log.begin++];
        if (c == '\r')
            continue;
        log.piece.push_back(c);
        if (c == '\n' || log.piece.size() == longestPiece)
            break;
    }
    if (log.piece.empty())
        return std::nullopt;
    return std::string_view(log.piece);
}

// Inlined into the loop over a block: a call per chunk would cost as much as the chunk.
[[gnu::always_inline]] inline ChunkFacts examineChunkQuickly(const char* chunk, DayColumns columns)
{
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i dayDigit = _mm_set1_epi8(columns.dayDigit);
    const __m128i monthLetter = _mm_set1_epi8(columns.monthLetter);
    __m128i suspect = _mm_setzero_si128();
    __m128i lineStarts = _mm_setzero_si128();
    for (std::size_t i = 0; i < chunkSize; i += 16) {
        auto load = [chunk, i](std::ptrdiff_t offset) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + static_cast<std::ptrdiff_t>(i) + offset));
        };
        __m128i lineStart = _mm_cmpeq_epi8(load(-1), lineFeed);
        __m128i dated = _mm_and_si128(lineStart, _mm_and_si128(_mm_cmpeq_epi8(load(3), dayDigit),
                                                               _mm_cmpeq_epi8(load(7), monthLetter)));
        __m128i strayCarriageReturn =
            _mm_andnot_si128(_mm_cmpeq_epi8(load(1), lineFeed), _mm_cmpeq_epi8(load(0), carriageReturn));
        suspect = _mm_or_si128(suspect, _mm_or_si128(dated, strayCarriageReturn));
        lineStarts = _mm_or_si128(lineStarts, lineStart);
    }
    return {_mm_movemask_epi8(suspect) != 0, _mm_movemask_epi8(lineStarts) != 0};
#else
    return examineChunkPlainly(chunk, columns);
#endif
}

// Moves log.begin, a piece start, past whole lines that cannot be of the day, a chunk at a
// time. A line is passed over only where the byte rules cut it as it stands: a line of the
// day has the day's digit in column 3 and the month's letter in column 7 right behind a line
// feed; a carriage return not followed by a line feed shifts the columns; a line longer than
// a piece spans two whole chunks without a line feed. A chunk with any of these ends the
// pass, and its lines, like the last lines of the block, are left to readLogLine.
void passOverLinesOfOtherDays(LogFile& log, DayColumns columns)
{
    const char* data = log.buffer.data();
    const std::size_t start = log.begin;
    if (log.end - start <= chunkReach)
        return;
    // The piece at the start need not follow a line feed, so its columns are looked at here.
    const char* first = data + start;
    if ((first[3] == columns.dayDigit && first[7] == columns.monthLetter) || (first[0] == '\r' && first[1] != '\n'))
        return;
    std::size_t at = start + 1; // every chunk reads the byte before it
    unsigned chunksWithoutLineFeed = 0;
    while (at + chunkReach <= log.end) {
        ChunkFacts facts = examineChunkQuickly(data + at, columns);
        if (facts.suspect)
            break;
        // A line longer than a piece spans two whole chunks without a line feed.
        chunksWithoutLineFeed = facts.lineFeed ? 0 : chunksWithoutLineFeed + 1;
        if (chunksWithoutLineFeed == 2)
            break;
        at += chunkSize;
    }
    // Every line that ends before the first chunk not cleared is passed over.
    if (const void* lastLineFeed = ::memrchr(data + start, '\n', at - start))
        log.begin = static_cast<std::size_t>(static_cast<const char*>(lastLineFeed) - data) + 1;
}

} // namespace

std::string resolveLogName(int directoryFd, std::string_view name)
{
    std::string exact(name);
    struct stat status{};
    if (::fstatat(directoryFd, exact.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
        return exact;
    int listingFd = ::openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listingFd < 0)
        return exact;
    DIR* listing = ::fdopendir(listingFd);
    if (listing == nullptr) {
        ::close(listingFd);
        return exact;
    }
    std::string best;
    while (const dirent* entry = ::readdir(listing)) {
        std::string_view candidate = entry->d_name;
        if (equalIgnoringAsciiCase(candidate, name) && (best.empty() || candidate < best))
            best = candidate;
    }
    ::closedir(listing);
    return best.empty() ? exact : best;
}

bool openLogFile(LogFile& log, int directoryFd, std::string_view name)
{
    log = LogFile{};
    std::string path = resolveLogName(directoryFd, name);
    struct stat status{};
    // Checked before opening so that no device or FIFO is ever opened, and again after.
    if (::fstatat(directoryFd, path.c_str(), &status, 0) != 0 || !S_ISREG(status.st_mode))
        return false;
    int fd = ::openat(directoryFd, path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return false;
    }
    log.fd = fd;
    log.fileBytesLeft = static_cast<std::uint64_t>(status.st_size);
    log.buffer.resize(bufferCapacity);
    return true;
}

void openLogMemory(LogFile& log, std::string_view bytes, std::size_t chunk, std::size_t bufferSize)
{
    log = LogFile{};
    log.memory = bytes;
    log.memoryChunk = chunk;
    log.buffer.resize(bufferSize == 0 ? bufferCapacity : std::max(bufferSize, smallestLogBuffer));
}

void closeLogFile(LogFile& log)
{
    if (log.fd >= 0)
        ::close(log.fd);
    log = LogFile{};
}

std::optional<std::string_view> readLogLine(LogFile& log)
{
    for (;;) {
        const char* start = log.buffer.data() + log.begin;
        std::size_t unread = log.end - log.begin;
        // A piece and its CR LF: anything longer is cut by the slow path anyway.
        std::size_t window = std::min(unread, longestPiece + 2);
        const char* lineFeed = static_cast<const char*>(std::memchr(start, '\n', window));
        if (lineFeed != nullptr) {
            auto withLineFeed = static_cast<std::size_t>(lineFeed - start) + 1;
            const void* carriageReturn = std::memchr(start, '\r', withLineFeed - 1);
            if (carriageReturn == nullptr && withLineFeed <= longestPiece) {
                log.begin += withLineFeed;
                return std::string_view(start, withLineFeed);
            }
            if (carriageReturn == lineFeed - 1 && withLineFeed - 1 <= longestPiece) {
                // CR LF: the line feed moves onto the carriage return, in place.
                log.buffer[log.begin + withLineFeed - 2] = '\n';
                log.begin += withLineFeed;
                return std::string_view(start, withLineFeed - 1);
            }
        }
        // A piece of a long line: its 254 bytes hold neither line feed nor carriage return.
        if (window > longestPiece && (lineFeed == nullptr || lineFeed - start >= std::ptrdiff_t{longestPiece}) &&
            std::memchr(start, '\r', longestPiece) == nullptr) {
            log.begin += longestPiece;
            return std::string_view(start, longestPiece);
        }
        if (lineFeed != nullptr || window > longestPiece || log.sourceEnded)
            return readPieceSlowly(log);
        if (!refill(log) && log.begin == log.end)
            return std::nullopt;
    }
}

ChunkFacts examineChunkPlainly(const char* chunk, DayColumns columns)
{
    ChunkFacts facts;
    for (std::size_t i = 0; i < chunkSize; ++i) {
        const char* at = chunk + i;
        bool lineStart = at[-1] == '\n';
        bool dated = lineStart && at[3] == columns.dayDigit && at[7] == columns.monthLetter;
        bool strayCarriageReturn = at[0] == '\r' && at[1] != '\n';
        facts.suspect = facts.suspect || dated || strayCarriageReturn;
        facts.lineFeed = facts.lineFeed || lineStart;
    }
    return facts;
}

ChunkFacts examineChunk(const char* chunk, DayColumns columns) { return examineChunkQuickly(chunk, columns); }

std::optional<std::string_view> readLineOfDay(LogFile& log, const DateKey& key)
{
    const DayColumns columns{key.text[1], key.text[5]};
    for (;;) {
        passOverLinesOfOtherDays(log, columns);
        std::optional<std::string_view> line = readLogLine(log);
        if (!line || isLineOfDay(*line, key))
            return line;
    }
}

LogLine cutLogLine(std::string_view line)
{
    auto field = [line](std::size_t first, std::size_t width) {
        return first < line.size() ? line.substr(first, width) : std::string_view();
    };
    return {field(0, 1), field(2, 6), field(9, 8), field(18, 4), field(23, std::string_view::npos)};
}

bool isLineOfDay(std::string_view line, const DateKey& key)
{
    return line.size() >= shortestCutLine && std::memcmp(line.data() + 2, key.text.data(), key.text.size()) == 0;
}

std::uint32_t readNumber(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    std::uint32_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = value * 10u + static_cast<std::uint32_t>(text[at] - '0');
    return negative ? 0u - value : value;
}

} // namespace kestrow
