/*
 * Runs the freefall executable on replay files and checks its exit status and output. Recordings
 * kept in the source tree must end as recorded, recordings made by a fresh two-level run must play
 * back too, and changed, cut or missing files must be reported. ExpectReplayMatches is the shared
 * check: it reads the file in this process to learn the expected result, then lets the child play
 * it. Exit status 0 stands for a match, 1 for a run that ended differently and 2 for a request
 * that was refused.
 */
#include "app/replay/ReplayFile.hpp"
#include "tests/app/replay/RunFreefall.hpp"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Testing::Freefall;
using ::testing::HasSubstr;

// Reads in binary so that offsets and bytes stay as they are on disk. A file that cannot be opened
// gives an empty string, not an error.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Overwrites the file. The temporary stream is closed at the end of the statement, so the content
// is complete before a child process opens it.
void Spit(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// Gives the .replay files sorted by path; names that begin with a date therefore come oldest
// first. A folder that cannot be opened gives an empty list.
std::vector<fs::path> Recordings(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ".replay")
            out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// Plays a recording back and checks it ends as it was recorded: the same
// result line and the same end state.
void ExpectReplayMatches(const fs::path& file) {
    SCOPED_TRACE(file.string());
    App::Replay::File recorded;
    std::string error;
    // A failed ASSERT leaves only this helper, so the caller's loop goes on with the next file.
    ASSERT_TRUE(App::Replay::ReadFile(file.string(), recorded, error)) << error;
    const RunOutcome o = RunReplay(file.string());
    EXPECT_EQ(o.status, 0) << o.output;
    // The line break at the end keeps a longer result that merely starts the same from passing.
    EXPECT_THAT(o.output, HasSubstr("replay: " + recorded.result + "\n"));
    EXPECT_THAT(o.output, HasSubstr("the replay matches its recording"));
}

// The recorded runs of tests/replays: a gameplay change that alters how one
// of them ends fails here; tools/record-replays.sh records them again.
TEST(RecordedRuns, EachEndsAsRecorded) {
    const std::vector<fs::path> files = Recordings(FF_REPLAYS_DIR);
    std::vector<std::string> names;
    for (const fs::path& f : files)
        names.push_back(f.stem().string());
    // Further recordings may be added freely, but these must exist. Without this check an empty
    // folder would pass, as the loop below would have nothing to play.
    EXPECT_THAT(names, ::testing::IsSupersetOf(
                           {"win", "loss-by-hit", "pause-resume", "settings-change", "ad-shown"}));
    for (const fs::path& f : files)
        ExpectReplayMatches(f);
}

// A run of two levels with ads writes one recording per level, each playing
// back on its own from the start of the run; the folder keeps the newest 20.
TEST(RecordedRuns, EveryLevelOfARunIsRecordedAndReplaysAndTheFolderKeepsTwenty) {
    const std::string data = TempFolder();
    const fs::path folder = fs::path(data) / "replays";
    fs::create_directories(folder);
    // Two-digit endings, 10 to 34, make name order the same as number order, and the year 2000
    // puts them before the recordings this run makes.
    for (int i = 0; i < 25; ++i)
        Spit(folder / ("20000101-000000-1-" + std::to_string(10 + i) + ".replay"), "old\n");
    const RunOutcome run = RunGame("--headless --autoplay --runs 2 --seed 11 --online", data);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<fs::path> kept = Recordings(folder);
    ASSERT_EQ(kept.size(), 20u);
    // 25 old files and 2 new ones make 27, so 7 have to go: 10 to 16, which leaves 17 as the
    // oldest.
    EXPECT_EQ(kept.front().filename(), "20000101-000000-1-17.replay") << "the oldest went";
    const std::vector<fs::path> made(kept.end() - 2, kept.end());
    for (const fs::path& f : made)
        EXPECT_THAT(Slurp(f), HasSubstr("\nresult \"level "));
    for (const fs::path& f : made)
        ExpectReplayMatches(f);

    // Tampered with: without the first press, Play is never tapped, and the replay says so.
    std::string text = Slurp(made.back());
    const size_t moves = text.find(" mouse_down ");
    ASSERT_NE(moves, std::string::npos);
    // Cuts the whole line of the first press, from just after the previous line break through its
    // own.
    const size_t lineStart = text.rfind('\n', moves) + 1;
    text.erase(lineStart, text.find('\n', moves) + 1 - lineStart);
    // The 7 skips "\nsteps " to reach the number. The count has to drop by one with the erased
    // line, or the file would be refused as damaged with status 2 before the game could play and
    // report a mismatch.
    const size_t count = text.find("\nsteps ") + 7;
    const size_t countEnd = text.find('\n', count);
    text.replace(count, countEnd - count,
                 std::to_string(std::stol(text.substr(count, countEnd - count)) - 1));
    const fs::path tampered = fs::path(data) / "tampered.replay";
    Spit(tampered, text);
    const RunOutcome t = RunReplay(tampered.string());
    EXPECT_EQ(t.status, 1) << t.output;
    EXPECT_THAT(t.output, HasSubstr("replay mismatch: "));
    EXPECT_THAT(t.output, ::testing::Not(HasSubstr("matches its recording")));
    fs::remove_all(data);
}

// What cannot be played is refused by name, before anything runs.
TEST(RecordedRuns, AnotherVersionOrADamagedFileIsRefusedByName) {
    const std::string data = TempFolder();
    const fs::path win = fs::path(FF_REPLAYS_DIR) / "win.replay";
    std::string text = Slurp(win);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    ASSERT_EQ(text.rfind("freefall-replay 1\n", 0), 0u);
    const fs::path other = fs::path(data) / "other.replay";
    // Changes the first line alone, leaving the version as the one reason for the refusal.
    Spit(other, "freefall-replay 7" + text.substr(text.find('\n')));
    const fs::path cut = fs::path(data) / "cut.replay";
    Spit(cut, text.substr(0, text.size() / 2));
    struct Case {
        fs::path file;
        int status;
        std::string message;
    };
    // Covers a foreign version, a file cut in half, a path that does not exist and a folder given
    // in place of a file.
    for (const Case& c :
         {Case{other, 2,
               "replay '" + other.string() + "' is from another version of the game: replay version 7"},
          Case{cut, 2, "replay '" + cut.string() + "' is damaged: line "},
          Case{fs::path(data) / "missing.replay", 2, "cannot read the replay: "},
          Case{data, 2, "cannot read the replay: "}}) {
        SCOPED_TRACE(c.file.string());
        const RunOutcome o = RunReplay(c.file.string());
        EXPECT_EQ(o.status, c.status) << o.output;
        EXPECT_THAT(o.output, HasSubstr(c.message));
        // A state hash in the output would mean that a run had taken place.
        EXPECT_THAT(o.output, ::testing::Not(HasSubstr("state hash")));
    }
    // Passing arguments replaces the default "--headless", so "--autoplay" is the one option
    // combined with the replay here.
    const RunOutcome mixed = RunReplay(win.string(), "--autoplay");
    EXPECT_EQ(mixed.status, 2) << mixed.output;
    EXPECT_THAT(mixed.output, HasSubstr("--replay plays the recorded run"));
    fs::remove_all(data);
}

} // namespace
