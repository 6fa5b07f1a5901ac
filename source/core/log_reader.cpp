#include "log_reader.hpp"

#include <algorithm>
#include <cstring>

namespace kestrow {

namespace {

constexpr char endOfFileMark = 26; // Ctrl-Z

std::size_t readFromLogHandle(void* context, char* into, std::size_t space)
{
    return readLog(*static_cast<LogHandle*>(context), into, space);
}

// Moves the unread bytes to the front and reads more behind them; false when nothing came.
bool refill(LogReader& log)
{
    if (log.sourceEnded)
        return false;
    char* data = log.buffer.data();
    if (log.begin > 0) {
        std::memmove(data, data + log.begin, log.end - log.begin);
        log.end -= log.begin;
        log.begin = 0;
    }
    std::size_t space = log.buffer.size() - log.end;
    std::size_t got = space == 0 ? 0 : log.source.read(log.source.context, data + log.end, space);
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
std::optional<std::string_view> readPieceSlowly(LogReader& log)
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

} // namespace

ByteSource logHandleSource(LogHandle& log) { return {readFromLogHandle, &log}; }

void startLogReader(LogReader& log, ByteSource source, std::size_t bufferSize)
{
    log = LogReader{};
    log.source = source;
    log.buffer.resize(std::max(bufferSize, smallestLogBuffer));
}

std::optional<std::string_view> readLogLine(LogReader& log)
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

} // namespace kestrow
