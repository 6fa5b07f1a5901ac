// How much conventional memory the DOS program needs for the sample day: DOSBox's LOADFIX -N
// takes N KB before each run, one run for every N of a range, in one start of DOSBox. With
// enough memory the run is whole; with less, the program ends with "Kestrow hat nicht genug
// Speicher." and status 2 (on standard error where the heap runs short, on standard output
// where the startup finds no room for its stack); with still less, DOS does not load it.
#include "core_support.hpp"
#include "dos_support.hpp"
#include "expected_run.hpp"
#include "made_logs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace kestrow {
namespace {

// Of DOSBox's 632 KB free, what LOADFIX leaves runs from 92 KB down to 12 KB.
constexpr int fewestTaken = 540;
constexpr int mostTaken = 620;
const std::string noMemory = "Kestrow hat nicht genug Speicher.\r\n";

enum class Outcome { whole, noMemoryOnStandardError, noMemoryOnStandardOutput, noMemoryUnseen, notLoaded, other };

const char* nameOf(Outcome outcome)
{
    switch (outcome) {
    case Outcome::whole:
        return "whole";
    case Outcome::noMemoryOnStandardError:
        return "no memory (standard error)";
    case Outcome::noMemoryOnStandardOutput:
        return "no memory (standard output)";
    case Outcome::noMemoryUnseen:
        return "no memory (status 2)";
    case Outcome::notLoaded:
        return "not loaded";
    default:
        return "something else";
    }
}

bool ranOutOfMemory(Outcome outcome)
{
    return outcome == Outcome::noMemoryOnStandardError || outcome == Outcome::noMemoryOnStandardOutput ||
           outcome == Outcome::noMemoryUnseen;
}

struct MemoryRun {
    int taken = 0;         // KB, by LOADFIX
    int freeKilobytes = -1; // as MEM shows it just before the run
    Outcome outcome = Outcome::other;
};

std::string folderOf(char program, int taken) { return std::string(1, program) + std::to_string(taken); }

int memShows(const std::string& text)
{
    static const std::regex free("([0-9]+) Kb free conventional memory");
    std::smatch found;
    return std::regex_search(text, found, free) ? std::stoi(found[1]) : -1;
}

struct ProgramRuns {
    std::string program;
    char letter;
    bool faultBuild;
};

TEST(DosMemory, TooLittleConventionalMemoryEndsTheRunWithItsSentence)
{
    KESTROW_NEEDS_DOSBOX();
    testing::DosDrive drive;
    const testing::DayLogs sample{testing::sampleLog("SQUISH.LOG"), testing::sampleLog("XENIA1.LOG"),
                                  testing::sampleLog("XENIA2.LOG")};
    const testing::ExpectedRun whole = testing::expectedRun(sample, 'A');
    const std::vector<ProgramRuns> programs = {{"KESTROW.COM", 'R', false}, {"KESTFLT.COM", 'F', true}};
    std::vector<std::string> batch;
    for (const ProgramRuns& program : programs)
        for (int taken = fewestTaken; taken <= mostTaken; ++taken) {
            const std::string folder = folderOf(program.letter, taken);
            drive.folder(folder);
            drive.write(folder, "SQUISH.LOG", *sample.squish);
            drive.write(folder, "XENIA1.LOG", *sample.xenia1);
            drive.write(folder, "XENIA2.LOG", *sample.xenia2);
            drive.write(folder, "KEY.TXT", "A");
            batch.push_back("LOADFIX -" + std::to_string(taken) + " > NUL");
            batch.push_back("MEM > \\" + folder + "\\MEM.TXT");
            for (std::string& line : testing::runInFolder(folder, "\\" + program.program + " < KEY.TXT > OUT.TXT"))
                batch.push_back(std::move(line));
            batch.push_back("LOADFIX -F > NUL");
        }
    std::string diagnostics;
    ASSERT_TRUE(testing::runDosbox(drive.root, batch, {}, diagnostics)) << diagnostics;

    for (const ProgramRuns& program : programs) {
        SCOPED_TRACE(program.program);
        std::vector<MemoryRun> runs;
        for (int taken = fewestTaken; taken <= mostTaken; ++taken) {
            const std::filesystem::path folder = drive.root / folderOf(program.letter, taken);
            const std::string out = testing::withTimeMasked(testing::readFile(folder / "OUT.TXT"));
            const bool errors = std::filesystem::exists(folder / "STDERR.TXT");
            const std::string error = testing::readFile(folder / "STDERR.TXT");
            const int status = testing::statusIn(folder);
            MemoryRun run{taken, memShows(testing::readFile(folder / "MEM.TXT"))};
            if (status == 'A' && out == whole.out && error.empty())
                run.outcome = Outcome::whole;
            else if (status == 2 && out == noMemory && error.empty())
                run.outcome = Outcome::noMemoryOnStandardOutput;
            else if (status == 2 && program.faultBuild && error == noMemory && whole.out.starts_with(out))
                run.outcome = Outcome::noMemoryOnStandardError;
            else if (status == 2 && !program.faultBuild && whole.out.starts_with(out))
                run.outcome = Outcome::noMemoryUnseen;
            else if (out.empty() && !errors && status != 2 && status != 'A')
                run.outcome = Outcome::notLoaded;
            runs.push_back(run);
        }
        std::string table;
        for (const MemoryRun& run : runs)
            table += "LOADFIX -" + std::to_string(run.taken) + " (MEM: " + std::to_string(run.freeKilobytes) +
                     " KB free): " + nameOf(run.outcome) + "\n";
        SCOPED_TRACE(table);

        // From more memory to less: whole runs, then the sentence, then DOS refusing to load it;
        // each at least once, nothing else, and never back.
        std::size_t at = 0;
        while (at < runs.size() && runs[at].outcome == Outcome::whole)
            ++at;
        ASSERT_GT(at, 0u) << "not one whole run";
        ASSERT_LT(at, runs.size()) << "not one run short of memory";
        const MemoryRun& leastWhole = runs[at - 1];
        const MemoryRun& mostShort = runs[at];
        while (at < runs.size() && ranOutOfMemory(runs[at].outcome))
            ++at;
        const std::size_t firstNotLoaded = at;
        while (at < runs.size() && runs[at].outcome == Outcome::notLoaded)
            ++at;
        EXPECT_EQ(at, runs.size()) << "a run that is neither whole, nor short of memory, nor refused by DOS";
        EXPECT_LT(firstNotLoaded, runs.size()) << "DOS loaded the program even at the least memory";
        EXPECT_TRUE(ranOutOfMemory(mostShort.outcome));
        // The heap, the stack and the startup each turn a run down in their range of memory.
        auto seen = [&](Outcome outcome) {
            return std::any_of(runs.begin(), runs.end(), [&](const MemoryRun& run) { return run.outcome == outcome; });
        };
        EXPECT_TRUE(seen(Outcome::noMemoryOnStandardOutput)) << "the startup never said it";
        EXPECT_TRUE(seen(program.faultBuild ? Outcome::noMemoryOnStandardError : Outcome::noMemoryUnseen))
            << "the heap never ran short";

        // The manual asks for 64 KB.
        EXPECT_GT(leastWhole.freeKilobytes, 0) << "MEM's free memory not read";
        EXPECT_LE(leastWhole.freeKilobytes, 64);
        std::printf("%s runs the sample day with %d KB free as MEM shows it, and runs short with %d KB\n",
                    program.program.c_str(), leastWhole.freeKilobytes, mostShort.freeKilobytes);
    }
}

} // namespace
} // namespace kestrow
