#pragma once
// The stage map: a grid of enemy types read from a file when a stage starts, consumed from its
// last row to its first as the scroll advances, one row every 16 steps.
#include <array>
#include <cstdint>

constexpr int StageHeaderSize = 48;
constexpr int StageCellCapacity = 65536;

// The file's header as read (only columns, bytes 32..35, and rows, bytes 36..39, mean anything),
// then the cells, row-major: row r, column k is cells[r * columns + k]. Row 0 is the top of the
// stage, the last to scroll in. A cell 1 .. 16 is an enemy of type cell - 1; 0 is empty.
struct StageMapData {
    uint8_t header[StageHeaderSize];
    int32_t columns;
    int32_t rows;
    int16_t cells[StageCellCapacity];
};

// The one stage map of the process; all zero before the first load.
extern StageMapData StageMap;

// Indexed by GameState::stage; the stage number is 1 whenever a stage is loaded.
constexpr std::array<const char*, 2> StageFileNames = {"stage1.mmp", "stage1.mmp"};

// What reading a stage file came to.
enum class StageLoadResult : int32_t {
    Loaded = 0,
    CannotOpen,      // missing, or not a readable file
    ReadFailed,      // an error while reading
    HeaderTooShort,  // fewer than 48 bytes
    BadColumns,      // columns below 1
    BadRows,         // rows below 0
    TooManyCells,    // rows x columns above the 65,536 cells the map holds
};

// Reads the stage file at path into StageMap. A file shorter than its header claims leaves the
// cells it does not reach as they were. On any result but Loaded, writes into message (if not
// null, at most size bytes, always terminated) one line naming the file and the fault; on a bad
// header the map is left as it was.
StageLoadResult _readstage(const char* path, char* message, int size);

// Loads StageFileNames[Game.stage]. A stage file that cannot be used ends the game with exit
// code 1 and one line on standard error naming the file: the quit is posted, so the loop stops
// after the tick and the teardown runs.
constexpr int ExitStageMapBad = 1;
void _loadstage();

// Once per enemy update: advances the scroll unless a boss holds it, and on every 16th step
// spawns the next row of the map across the top edge.
void _schedulerows();
