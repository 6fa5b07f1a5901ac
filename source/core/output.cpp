#include "output.hpp"

#include "system.hpp"

#include <array>
#include <charconv>
#include <string>

namespace kestrow {

namespace {

// The DOS program (KESTROW_REAL_MODE) has a heap of about 20 KB for everything (see
// reading/log_reading_state.hpp); its output is a screen, so a smaller buffer costs nothing.
#ifdef KESTROW_REAL_MODE
constexpr std::size_t flushThreshold = 2048;
#else
constexpr std::size_t flushThreshold = 8192;
#endif
constexpr std::int64_t dotFlushInterval = 40; // ms: smooth to the eye, rare for the kernel

template<typename Number>
void writeNumber(Output& out, Number value)
{
    std::array<char, 16> digits{};
    auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    writeText(out, std::string_view(digits.data(), static_cast<std::size_t>(result.ptr - digits.data())));
}

std::string_view whatFailed(OutputFailure failure)
{
    switch (failure) {
    case OutputFailure::noSpace:
        return "kein Platz mehr auf dem Datentraeger";
    case OutputFailure::notOpen:
        return "die Standardausgabe ist nicht zum Schreiben offen";
    case OutputFailure::tooLarge:
        return "die Datei ist zu gross";
    case OutputFailure::inputOutput:
        return "Ein-/Ausgabefehler";
    case OutputFailure::readerGone:
        return "niemand liest sie mehr";
    default:
        return "Schreibfehler";
    }
}

} // namespace

Output captureOutput(std::string& bytes)
{
    Output out;
    out.capture = &bytes;
    return out;
}

Output standardOutput()
{
    OutputTraits traits = inspectStandardOutput();
    Output out;
    out.failure = traits.failure;
    out.isTerminal = traits.terminal;
    out.pending.reserve(flushThreshold);
    return out;
}

void writeText(Output& out, std::string_view text)
{
    if (out.failure != OutputFailure::none)
        return;
    out.pending.append(text);
    if (out.pending.size() >= flushThreshold)
        flushOutput(out);
}

void writeUnsigned(Output& out, std::uint32_t value) { writeNumber(out, value); }

void writeSigned(Output& out, std::int32_t value) { writeNumber(out, value); }

void writeProgressDots(Output& out, std::uint32_t count)
{
    if (count == 0 || out.failure != OutputFailure::none)
        return;
    out.pending.append(count, '.');
    if (out.pending.size() >= flushThreshold ||
        (out.isTerminal && monotonicMilliseconds() - out.lastFlushMilliseconds >= dotFlushInterval))
        flushOutput(out);
}

bool flushOutput(Output& out)
{
    if (out.failure == OutputFailure::none && !out.pending.empty()) {
        if (out.capture != nullptr)
            out.capture->append(out.pending);
        else
            writeStandardOutput(out.pending, out.failure);
    }
    if (out.failure == OutputFailure::none && !out.pending.empty())
        out.atLineStart = out.pending.back() == '\n';
    out.pending.clear();
    if (out.isTerminal)
        out.lastFlushMilliseconds = monotonicMilliseconds();
    return out.failure == OutputFailure::none;
}

bool endLineOnTerminal(Output& out)
{
    if (flushOutput(out) && out.isTerminal && !out.atLineStart)
        writeText(out, "\n");
    return flushOutput(out);
}

void writeNotes(Output& out)
{
    if (out.notes.empty())
        return;
    if (out.capture == nullptr)
        writeStandardError(out.notes);
    out.notes.clear();
}

void reportOutputFailure(OutputFailure failure)
{
    if (failure == OutputFailure::readerGone)
        endLikeAFilter();
    std::string sentence = "Kestrow konnte die Ausgabe nicht schreiben: ";
    sentence += whatFailed(failure);
    sentence += ".\n";
    writeStandardError(sentence);
}

} // namespace kestrow
