// The stage map file, its loader and the row scheduler; and the shipped first stage.
#include "enemies/stage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "enemies/bullets.h"
#include "enemies/slots.h"
#include "game/state.h"
#include "platform/host/headless_host.h"
#include "platform/random.h"
#include "platform/trig_table.h"
#include "presentation/effects.h"
#include "tests/support/scratch_dir.h"

namespace {

// Writes the value low byte first into four bytes that must already exist, since nothing here
// grows the vector. The cast to unsigned comes before the shift so that a negative count keeps its
// bit pattern: -16 becomes F0 FF FF FF.
void put32(std::vector<uint8_t>& bytes, size_t at, int32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

// A stage file image: the header with columns and rows, then the given cells.
std::vector<uint8_t> stageImage(int32_t columns, int32_t rows, const std::vector<int16_t>& cells) {
    // The header is 48 bytes, zero apart from the two counts at offsets 32 and 36. The number of
    // cells is not compared with columns times rows, so a test can build a file that promises more
    // cells than it holds.
    std::vector<uint8_t> bytes(48, 0);
    put32(bytes, 32, columns);
    put32(bytes, 36, rows);
    for (int16_t c : cells) {
        // Each cell is two bytes, low byte first. Going through uint16_t keeps the sign bits of a
        // negative cell, so -1 is stored as FF FF.
        bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(c) & 0xFF));
        bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(c) >> 8));
    }
    return bytes;
}

// Returns the path for the caller to hand to the loader. The name may include a folder, which must
// already exist because opening the stream does not create one. The stream closes on return, so
// the bytes are on file before anyone reads them.
std::string writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = test_support::scratchDir() + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// A file that cannot be opened gives an empty vector and no error, so the caller has to check the
// size.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Puts a map straight into StageMap: rows of cells, row 0 first.
void setMap(int32_t columns, const std::vector<std::vector<int16_t>>& rows) {
    // Bypasses the loader. A row shorter than the column count is padded with empty cells by the
    // memset; a longer one would run on into the next row, because cell k of row r sits at r *
    // columns + k. The last row given is the first to come in.
    StageMap.columns = columns;
    StageMap.rows = static_cast<int32_t>(rows.size());
    std::memset(StageMap.cells, 0, sizeof StageMap.cells);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t k = 0; k < rows[r].size(); ++k)
            StageMap.cells[r * static_cast<size_t>(columns) + k] = rows[r][k];
}

// Counts slots by their active flag alone, so an enemy that is hidden or dying still counts while
// its slot is taken.
int liveEnemies() {
    int n = 0;
    for (const EnemySlot& e : EnemySlots) n += e.active ? 1 : 0;
    return n;
}

// The positions come in slot order, not sorted by x. Tests that compare the list therefore also
// check which slot each enemy was given.
std::vector<int> liveXs() {
    std::vector<int> xs;
    for (const EnemySlot& e : EnemySlots)
        if (e.active) xs.push_back(e.x);
    return xs;
}

// Resets the globals that the scheduler and the enemies share, so that no test sees another's map,
// slots or random sequence. SetUp is also called again in the middle of some tests to get back to
// this clean state, so it has to work on top of an earlier run.
class Stage : public ::testing::Test {
  protected:
    void SetUp() override {
        _buildtrigtable();
        _srand(1);
        Game = GameState{};
        Game.stage = 1;
        Game.shipX = 120;
        Game.shipY = 330;
        _clearenemies();
        // A map of zero columns and zero rows is the state before a stage has been loaded, and one
        // test below runs the scheduler on exactly that.
        std::memset(&StageMap, 0, sizeof StageMap);
        // The fixture owns both managers and the globals merely point at them. On a repeated SetUp
        // the assignment destroys the old manager, so the global has to be set again straight
        // after it.
        effects = std::make_unique<EffectsManager>();
        Effects = effects.get();
        bullets = std::make_unique<BulletManager>();
        Bullets = bullets.get();
    }
    void TearDown() override {
        // The managers are destroyed with the fixture, after TearDown, so the globals are cleared
        // first and never point at a dead object.
        Bullets = nullptr;
        Effects = nullptr;
    }
    std::unique_ptr<EffectsManager> effects;
    std::unique_ptr<BulletManager> bullets;
};

// Type 0 (cell 1) keeps its spawn position in its set-up call.
constexpr int16_t Diver = 1;

TEST_F(Stage, AThreeRowFileLoads) {
    std::string path = writeFile("three_rows.mmp", stageImage(3, 3, {1, 0, 2, 0, 3, 0, 14, 0, 16}));
    char message[200] = "untouched";
    ASSERT_EQ(_readstage(path.c_str(), message, sizeof message), StageLoadResult::Loaded);
    EXPECT_EQ(StageMap.columns, 3);
    EXPECT_EQ(StageMap.rows, 3);
    const int16_t expected[] = {1, 0, 2, 0, 3, 0, 14, 0, 16};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(StageMap.cells[i], expected[i]) << i;
    // The cell just past the nine in the file keeps the zero from SetUp, which shows that the
    // loader did not write beyond the map's size.
    EXPECT_EQ(StageMap.cells[9], 0);
}

TEST_F(Stage, NegativeCellsReadAsSigned) {
    std::string path = writeFile("signed.mmp", stageImage(2, 1, {-1, 32767}));
    // A null message with size 0 is a valid call for a caller that does not want the text.
    ASSERT_EQ(_readstage(path.c_str(), nullptr, 0), StageLoadResult::Loaded);
    EXPECT_EQ(StageMap.cells[0], -1);
    EXPECT_EQ(StageMap.cells[1], 32767);
}

TEST_F(Stage, AShortFileLeavesTheUnreadCellsAsTheyWere) {
    // A recognisable pattern in both bytes of each cell, so that even a half-written cell shows.
    for (int i = 0; i < 10; ++i) StageMap.cells[i] = 0x0707;
    std::vector<uint8_t> image = stageImage(4, 2, {1, 2, 3});
    image.push_back(0x05);  // half a cell: its low byte only
    std::string path = writeFile("short.mmp", image);
    ASSERT_EQ(_readstage(path.c_str(), nullptr, 0), StageLoadResult::Loaded);
    EXPECT_EQ(StageMap.rows, 2);
    // The header promises eight cells but the file holds three and a half. The lone byte 05
    // replaces the low half of 0x0707 and gives 0x0705; the cells after it keep the pattern, and
    // the load still counts as a success.
    const int16_t expected[] = {1, 2, 3, 0x0705, 0x0707, 0x0707, 0x0707, 0x0707, 0x0707, 0x0707};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(StageMap.cells[i], expected[i]) << i;
}

TEST_F(Stage, AFullMapOfExactlyTheCapacityLoads) {
    // The upper limit is inclusive: a map that fills the array to its last cell is accepted, and
    // the last cell is checked to have been read.
    std::vector<int16_t> cells(StageCellCapacity, 1);
    std::string path = writeFile("full.mmp", stageImage(16, StageCellCapacity / 16, cells));
    EXPECT_EQ(_readstage(path.c_str(), nullptr, 0), StageLoadResult::Loaded);
    EXPECT_EQ(StageMap.cells[StageCellCapacity - 1], 1);
}

TEST_F(Stage, BadFilesAreRejectedWithALineNamingThem) {
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        StageLoadResult result;
    };
    // Both counts are present and valid in these 40 bytes, so the rejection can come only from the
    // header being eight bytes short of 48.
    std::vector<uint8_t> header40(40, 0);
    put32(header40, 32, 16);
    put32(header40, 36, 1);
    // The last two cases guard the multiplication. 65536 * 65536 is 2^32, which is 0 in 32 bits,
    // and 0x7FFFFFFF squared leaves 1 there, so a product taken in 32 bits would look small enough
    // to load.
    const Case cases[] = {
        {"empty.mmp", {}, StageLoadResult::HeaderTooShort},
        {"header40.mmp", header40, StageLoadResult::HeaderTooShort},
        {"nocolumns.mmp", stageImage(0, 4, {}), StageLoadResult::BadColumns},
        {"negcolumns.mmp", stageImage(-16, 4, {}), StageLoadResult::BadColumns},
        {"negrows.mmp", stageImage(16, -1, {}), StageLoadResult::BadRows},
        {"toomany.mmp", stageImage(16, 4097, {}), StageLoadResult::TooManyCells},
        {"overflow.mmp", stageImage(65536, 65536, {}), StageLoadResult::TooManyCells},
        {"huge.mmp", stageImage(0x7FFFFFFF, 0x7FFFFFFF, {}), StageLoadResult::TooManyCells},
    };
    for (const Case& c : cases) {
        // Values that none of the files holds in these fields, so a loader that stored the header
        // before checking it would be caught.
        StageMap.columns = 5;
        StageMap.rows = 6;
        std::string path = writeFile(c.name, c.image);
        char message[300] = "";
        EXPECT_EQ(_readstage(path.c_str(), message, sizeof message), c.result) << c.name;
        EXPECT_NE(std::strstr(message, c.name), nullptr) << message;
        EXPECT_EQ(std::strchr(message, '\n'), nullptr) << "one line";
        EXPECT_EQ(StageMap.columns, 5) << "a rejected file leaves the map as it was";
        EXPECT_EQ(StageMap.rows, 6);
    }
}

TEST_F(Stage, MissingOrUnreadableFilesAreReported) {
    char message[300] = "";
    std::string missing = test_support::scratchDir() + "no_such_stage.mmp";
    EXPECT_EQ(_readstage(missing.c_str(), message, sizeof message), StageLoadResult::CannotOpen);
    EXPECT_NE(std::strstr(message, "no_such_stage.mmp"), nullptr);
    std::string folder = test_support::scratchDir();
    // A folder may open for reading and fail only when it is read, so the test accepts any failure
    // and does not ask for a particular one.
    EXPECT_NE(_readstage(folder.c_str(), message, sizeof message), StageLoadResult::Loaded) << "a folder";
}

// A stage file that cannot be used ends the game: one line naming it, and the quit with exit
// code 1 posted for the loop, which tears everything down after the tick. The map stays as it was.
TEST_F(Stage, AMissingOrBadStageFileEndsTheGameInOrder) {
    struct Case {
        const char* folder;
        bool writeBadFile;
        const char* line;  // what the one line must hold
    };
    // The first folder stays empty, so the file is missing. The second gets a file with zero
    // columns, and its line must also name the column count as the reason.
    const Case cases[] = {
        {"empty_game_folder", false, "stage1.mmp"},
        {"bad_game_folder", true, "column"},
    };
    for (const Case& c : cases) {
        std::string dir = test_support::scratchDir() + c.folder;
        mkdir(dir.c_str(), 0755);
        if (c.writeBadFile) writeFile(std::string(c.folder) + "/stage1.mmp", stageImage(0, 3, {}));
        StageMap.columns = 7;
        // A new host for each case starts with an empty queue, so the quit posted in one case
        // cannot satisfy the next.
        HeadlessHost host;
        SetHost(&host);
        char old[4096];
        ASSERT_NE(getcwd(old, sizeof old), nullptr);
        // The loader looks for the stage in the current directory, which belongs to the whole
        // process. It is changed just around the call and put back before the checks.
        ASSERT_EQ(chdir(dir.c_str()), 0);
        ::testing::internal::CaptureStderr();
        _loadstage();
        const std::string said = ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(chdir(old), 0);
        // The host lives only for this pass of the loop, so the global must let go of it. The
        // queue is then read from the object directly.
        SetHost(nullptr);
        EXPECT_NE(said.find("stage1.mmp"), std::string::npos) << c.folder << ": " << said;
        EXPECT_NE(said.find(c.line), std::string::npos) << c.folder << ": " << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.folder << ": " << said;
        Message quit;
        ASSERT_TRUE(host.PeekMessage(quit, 0, 0)) << c.folder;
        EXPECT_EQ(quit.message, WM_QUIT) << c.folder;
        EXPECT_EQ(quit.wParam, 1u) << c.folder;
        EXPECT_EQ(StageMap.columns, 7) << c.folder << ": the map stays as it was";
    }
}

TEST_F(Stage, TheStageFileInTheCurrentFolderLoads) {
    std::string dir = test_support::scratchDir() + "good_game_folder";
    mkdir(dir.c_str(), 0755);
    writeFile("good_game_folder/stage1.mmp", stageImage(3, 1, {0, Diver, 0}));
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    _loadstage();
    ASSERT_EQ(chdir(old), 0);
    EXPECT_EQ(StageMap.columns, 3);
    EXPECT_EQ(StageMap.cells[1], Diver);
}

TEST_F(Stage, TheFirstRowComes116TicksAfterTheStageStarts) {
    setMap(16, {{Diver}, {0, Diver}});
    Game.scroll = -100;
    int tick = 0;
    // The limit of 1000 turns a scheduler that never brings a row into a failed comparison instead
    // of an endless loop.
    while (liveEnemies() == 0 && tick < 1000) {
        ++tick;
        _schedulerows();
    }
    // From -100, step 116 brings the scroll to 16, the first multiple of 16 above zero. The
    // multiples passed on the way, such as -96 and 0 itself, must bring nothing.
    EXPECT_EQ(tick, 116);
    EXPECT_EQ(liveXs(), (std::vector<int>{16})) << "the bottom row comes in first";
    EXPECT_EQ(EnemySlots[0].y, -48);
    // Fifteen more steps reach 31 and bring nothing; the next reaches 32 and brings row 0.
    for (int t = 0; t < 15; ++t) _schedulerows();
    EXPECT_EQ(liveEnemies(), 1);
    _schedulerows();
    EXPECT_EQ(liveXs(), (std::vector<int>{16, 0}));
}

TEST_F(Stage, ColumnsSetTheSpacing) {
    struct Case {
        int32_t columns;
        std::vector<int> xs;
    };
    // The step between columns is 256 / columns in whole pixels. Three columns give 85, so the
    // enemies stand at 0, 85 and 170 and the remainder is dropped; 300 columns give 0, so they all
    // stand at the left edge.
    const Case cases[] = {
        {16, {0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240}},
        {3, {0, 85, 170}},
        {1, {0}},
        {300, {0, 0, 0}},  // more columns than pixels: every step is 0
    };
    for (const Case& c : cases) {
        // Empties the slots and resets the scroll state between cases; otherwise enemies of the
        // previous case would appear in the list.
        SetUp();
        std::vector<int16_t> row(static_cast<size_t>(c.columns), 0);
        for (size_t i = 0; i < c.xs.size(); ++i) row[i] = Diver;
        setMap(c.columns, {row});
        // One step short of 16, so a single call brings the bottom row.
        Game.scroll = 15;
        _schedulerows();
        EXPECT_EQ(liveXs(), c.xs) << c.columns << " columns";
    }
}

TEST_F(Stage, AnEmptyRowStillTakesItsSixteenSteps) {
    setMap(4, {{Diver}, {0}, {0, 0, Diver}});
    Game.scroll = 15;
    _schedulerows();
    EXPECT_EQ(liveXs(), (std::vector<int>{128}));
    // These steps end at 32, where the empty middle row is due. Row 0 must wait for 48 and not
    // move up into the gap.
    for (int t = 0; t < 16; ++t) _schedulerows();
    EXPECT_EQ(liveEnemies(), 1);
    for (int t = 0; t < 16; ++t) _schedulerows();
    EXPECT_EQ(liveXs(), (std::vector<int>{128, 0}));
}

TEST_F(Stage, ABossHoldsTheScrollAndTheNextRowFollowsSixteenStepsAfterItDies) {
    setMap(4, {{Diver}, {0, Diver}, {0, 0, Diver}});
    Game.scroll = 15;
    _schedulerows();  // the bottom row, at step 16
    // The flag is set by hand, so the hold is tested without a boss in a slot. The scroll is
    // stopped on 16, itself a multiple of 16, which is where a scheduler that tested the position
    // without moving would bring the same row again and again.
    Game.stageBossPresent = 1;
    for (int t = 0; t < 100; ++t) _schedulerows();
    EXPECT_EQ(Game.scroll, 16);
    EXPECT_EQ(liveEnemies(), 1) << "no row while the boss lives, and the held row is not repeated";
    Game.stageBossPresent = 0;
    for (int t = 0; t < 15; ++t) _schedulerows();
    EXPECT_EQ(liveEnemies(), 1);
    _schedulerows();
    EXPECT_EQ(Game.scroll, 32);
    EXPECT_EQ(liveXs(), (std::vector<int>{128, 64}));
}

TEST_F(Stage, TheStageBossRowStopsTheScrollWhereItCameIn) {
    // Cell 14 is the stage boss, with an ordinary enemy to its right. The flag goes up while the
    // row is still being read, and must not cut the row short.
    setMap(4, {{Diver}, {0, 14, 0, Diver}});
    Game.scroll = 15;
    // Goes through the enemies' own tick, which advances the scroll too: one call takes it from 15
    // to 16.
    _moveenemies();
    EXPECT_TRUE(Game.stageBossPresent);
    EXPECT_EQ(liveEnemies(), 2) << "the rest of the row still comes in";
    for (int t = 0; t < 50; ++t) _moveenemies();
    EXPECT_EQ(Game.scroll, 16);
}

TEST_F(Stage, TheFinalBossStopsTheScrollForGood) {
    setMap(4, {{Diver}, {0}, {16, Diver}});
    Game.scroll = 15;
    _schedulerows();
    EXPECT_TRUE(Game.finalBossPresent);
    EXPECT_EQ(liveEnemies(), 2) << "the rest of its row still comes in";
    for (int t = 0; t < 100; ++t) _schedulerows();
    EXPECT_EQ(Game.scroll, 16);
    EXPECT_EQ(liveEnemies(), 2);
}

TEST_F(Stage, WithOneSlotFreeTheLeftEnemyComesAndTheRightIsLost) {
    setMap(4, {{0}, {0, Diver, 0, Diver}});
    // Fills all slots but the last, so the row has room for one of its two enemies.
    for (int i = 0; i < EnemySlotCount - 1; ++i) _spawnenemy(200, 100, 0);
    Game.scroll = 15;
    _schedulerows();
    EXPECT_EQ(liveEnemies(), EnemySlotCount);
    // Cells are read from left to right, so the free slot goes to column 1, at 1 * 64, and column
    // 3 finds none.
    EXPECT_EQ(EnemySlots[EnemySlotCount - 1].x, 64);
    // The lost enemy is not placed later when a slot frees.
    EnemySlots[0].active = 0;
    for (int t = 0; t < 15; ++t) _schedulerows();
    EXPECT_EQ(liveEnemies(), EnemySlotCount - 1);
}

TEST_F(Stage, CellsOutsideTheEnemyTypesSpawnNothing) {
    // Cells 1 to 16 are enemies. The row has the nearest value on each side of the range that must
    // be ignored, -1 and 17, the extremes of a 16-bit cell, and the empty cell 0.
    setMap(6, {{-1, 17, 100, 32767, -32768, 0}});
    Game.scroll = 15;
    _schedulerows();
    EXPECT_EQ(liveEnemies(), 0);
}

TEST_F(Stage, PastTheTopRowNothingMoreComes) {
    // Before row 0 lie the header's columns and rows: read as cells they would be enemies.
    setMap(16, {{0}, {Diver}});
    Game.scroll = 15;
    // The scroll passes ten multiples of 16. The first two bring the two rows and the other eight
    // would index rows -1 to -8.
    for (int t = 0; t < 16 * 10; ++t) _schedulerows();
    EXPECT_EQ(liveEnemies(), 1);
    EXPECT_FALSE(Game.finalBossPresent);
}

TEST_F(Stage, NothingComesBeforeAStageIsLoaded) {
    Game.scroll = 15;
    _schedulerows();
    EXPECT_EQ(liveEnemies(), 0);
    // The scroll advances even without a map, though zero columns leave no spacing to compute.
    EXPECT_EQ(Game.scroll, 16);
}

TEST(StageFileNames, BothStagesAreTheFirstStage) {
    EXPECT_STREQ(StageFileNames[0], "stage1.mmp");
    EXPECT_STREQ(StageFileNames[1], "stage1.mmp");
}

// The shipped stage.
class ShippedStage : public Stage {
  protected:
    // Repeats the base set-up by hand, since overriding replaces it, and then loads the map that
    // the base has just cleared. The raw bytes are kept beside the map for the checks on the
    // file's size and content.
    void SetUp() override {
        Stage::SetUp();
        bytes = readFile(std::string(MOFU_SOURCE_DIR) + "/data/stage1.mmp");
        ASSERT_GE(bytes.size(), 48u);
        std::string path = writeFile("shipped.mmp", bytes);
        ASSERT_EQ(_readstage(path.c_str(), nullptr, 0), StageLoadResult::Loaded);
        rows = StageMap.rows;
    }
    // The play-order row (0 = the first to scroll in) of each cell with this value.
    std::vector<int> playRowsOf(int16_t value) const {
        std::vector<int> found;
        for (int r = rows - 1; r >= 0; --r)
            for (int k = 0; k < 16; ++k)
                if (StageMap.cells[r * 16 + k] == value) found.push_back(rows - 1 - r);
        return found;
    }
    std::vector<uint8_t> bytes;
    int rows = 0;
};

TEST_F(ShippedStage, HasSixteenColumnsAndExactlyItsCells) {
    EXPECT_EQ(StageMap.columns, 16);
    ASSERT_GT(rows, 0);
    // Equality rules out both missing cells and trailing bytes. With 700 rows, for example, the
    // file would be 48 + 22400 = 22448 bytes.
    EXPECT_EQ(bytes.size(), 48u + static_cast<size_t>(rows) * 16 * 2);
    for (int i = 0; i < rows * 16; ++i) {
        EXPECT_GE(StageMap.cells[i], 0) << i;
        EXPECT_LE(StageMap.cells[i], 16) << i;
    }
}

TEST_F(ShippedStage, LastsSeveralMinutes) {
    // One row every 16 ticks of 15 ms, before the bosses' own time.
    EXPECT_GE(rows * 16 * 15 / 1000, 150);
}

TEST_F(ShippedStage, UsesEveryOrdinaryType) {
    // A cell holds the type plus one, because 0 means empty; types 0 to 12 are therefore looked up
    // as cells 1 to 13.
    for (int16_t type = 0; type <= 12; ++type)
        EXPECT_FALSE(playRowsOf(static_cast<int16_t>(type + 1)).empty()) << type;
}

TEST_F(ShippedStage, TheBossesStandWhereTheStageNeedsThem) {
    std::vector<int> stageBoss = playRowsOf(14), figure = playRowsOf(15), finalBoss = playRowsOf(16);
    ASSERT_EQ(stageBoss.size(), 1u);
    ASSERT_EQ(figure.size(), 1u);
    ASSERT_EQ(finalBoss.size(), 1u);
    // Whole-number percentages of the row count: with 700 rows the boss must come after play row
    // 245 and before 455.
    EXPECT_GT(stageBoss[0], rows * 35 / 100) << "about halfway";
    EXPECT_LT(stageBoss[0], rows * 65 / 100) << "about halfway";
    EXPECT_GT(figure[0], stageBoss[0]);
    EXPECT_LT(figure[0], finalBoss[0]);
    EXPECT_LT(finalBoss[0], rows - 1) << "before the top row";
    // Nothing waits above the final boss: its arrival stops the scroll for good.
    for (int r = rows - 1 - finalBoss[0] - 1; r >= 0; --r)
        for (int k = 0; k < 16; ++k) EXPECT_EQ(StageMap.cells[r * 16 + k], 0) << "row " << r;
}

TEST_F(ShippedStage, MatchesItsTextMap) {
    std::string out = test_support::scratchDir() + "rebuilt.mmp";
    std::string command = "python3 " + std::string(MOFU_SOURCE_DIR) + "/tools/make_stage.py " +
                          std::string(MOFU_SOURCE_DIR) + "/tools/stage1.txt " + out;
    // A failed run of the script stops the test here, before a missing output could be reported as
    // a difference between the maps.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(readFile(out), bytes) << "data/stage1.mmp is compiled from tools/stage1.txt";
    std::remove(out.c_str());
}

TEST_F(ShippedStage, NeverNeedsMoreThanTwentySlots) {
    // The whole stage flown without a shot, the two large enemies struck down a while after
    // they appear: every row finds a slot for each of its enemies.
    for (uint32_t seed : {1u, 2u, 12345u}) {
        // Also reloads the map and seeds the generator with 1, so this run's own seed has to
        // follow it.
        SetUp();
        _srand(seed);
        Game.scroll = -100;
        int worst = 0;
        int heldTicks = 0;
        for (int tick = 0; tick < 40000 && !Game.finalBossPresent; ++tick) {
            // The loop stands in for the game's tick and moves this clock on itself before the
            // enemies move.
            ++fineClock;
            // Predicts the row that the coming _moveenemies call will bring, using the scheduler's
            // own rule. It must be counted beforehand, because afterwards an enemy that found no
            // slot leaves no trace. At next = 16 the row is rows - 1, the bottom one.
            int next = Game.scroll + 1;
            bool held = Game.stageBossPresent || Game.finalBossPresent;
            if (!held && next > 0 && next % 16 == 0) {
                int row = rows - next / 16;
                int incoming = 0;
                if (row >= 0)
                    for (int k = 0; k < 16; ++k) incoming += StageMap.cells[row * 16 + k] != 0 ? 1 : 0;
                worst = std::max(worst, liveEnemies() + incoming);
            }
            for (EnemySlot& e : EnemySlots) {
                // The increment comes last in the condition, so ticks count only while a large
                // enemy is active, visible and not yet struck. It is struck down on tick 601, and
                // the count starts again for the other one.
                if (e.active && (e.type == 13 || e.type == 14) && !e.hidden && ++heldTicks > 600) {
                    e.dying = 1;
                    heldTicks = 0;
                }
            }
            _moveenemies();
        }
        // Without this check a run that hit the tick limit early would pass on the rows it
        // happened to reach.
        EXPECT_TRUE(Game.finalBossPresent) << "seed " << seed;
        EXPECT_LE(worst, EnemySlotCount) << "seed " << seed;
    }
}

}  // namespace
