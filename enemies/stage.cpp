#include "enemies/stage.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "enemies/slots.h"
#include "game/state.h"
#include "platform/host/host.h"

StageMapData StageMap;

namespace {

int32_t readInt32(const uint8_t* bytes) {
    uint32_t value = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                     (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return static_cast<int32_t>(value);
}

void say(char* message, int size, const char* path, const char* fault) {
    if (message != nullptr && size > 0) {
        std::snprintf(message, static_cast<size_t>(size), "mofu: stage file \"%s\" %s", path, fault);
    }
}

}  // namespace

StageLoadResult _readstage(const char* path, char* message, int size) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        char fault[160];
        std::snprintf(fault, sizeof fault, "cannot be opened (%s)", std::strerror(errno));
        say(message, size, path, fault);
        return StageLoadResult::CannotOpen;
    }
    uint8_t header[StageHeaderSize];
    size_t got = std::fread(header, 1, sizeof header, file);
    if (std::ferror(file)) {
        std::fclose(file);
        say(message, size, path, "cannot be read");
        return StageLoadResult::ReadFailed;
    }
    if (got < sizeof header) {
        std::fclose(file);
        say(message, size, path, "is too short to hold its 48-byte header");
        return StageLoadResult::HeaderTooShort;
    }
    int32_t columns = readInt32(header + 32);
    int32_t rows = readInt32(header + 36);
    if (columns < 1) {
        std::fclose(file);
        say(message, size, path, "has fewer than one column");
        return StageLoadResult::BadColumns;
    }
    if (rows < 0) {
        std::fclose(file);
        say(message, size, path, "has a negative number of rows");
        return StageLoadResult::BadRows;
    }
    int64_t cells = static_cast<int64_t>(rows) * columns;
    if (cells > StageCellCapacity) {
        std::fclose(file);
        say(message, size, path, "holds more than 65536 cells");
        return StageLoadResult::TooManyCells;
    }
    std::memcpy(StageMap.header, header, sizeof header);
    StageMap.columns = columns;
    StageMap.rows = rows;
    // The cells are read as one run of bytes: a file shorter than its header claims leaves the
    // bytes it does not reach as they were, so a last odd byte lands in the low byte of its cell.
    uint8_t bytes[2];
    for (int64_t i = 0; i < cells; ++i) {
        size_t read = std::fread(bytes, 1, 2, file);
        if (read == 2) {
            StageMap.cells[i] = static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
            continue;
        }
        if (read == 1) {
            uint16_t high = static_cast<uint16_t>(StageMap.cells[i]) & 0xFF00u;
            StageMap.cells[i] = static_cast<int16_t>(static_cast<uint16_t>(high | bytes[0]));
        }
        break;
    }
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        say(message, size, path, "cannot be read");
        return StageLoadResult::ReadFailed;
    }
    return StageLoadResult::Loaded;
}

void _loadstage() {
    int32_t stage = Game.stage;
    const char* path = StageFileNames[(stage >= 0 && stage < static_cast<int32_t>(StageFileNames.size()))
                                          ? static_cast<size_t>(stage)
                                          : 1];
    char message[512];
    if (_readstage(path, message, sizeof message) != StageLoadResult::Loaded) {
        std::fprintf(stderr, "%s\n", message);
        std::fflush(stderr);
        // The game cannot go on without its stage. It ends as a quit does once this tick is done
        // (the map stays as it was meanwhile), so the teardown runs.
        TheHost().PostQuitMessage(ExitStageMapBad);
    }
}

void _schedulerows() {
    if (!Game.finalBossPresent && !Game.stageBossPresent) {
        Game.scroll += 1;
    }
    int32_t n = Game.scroll;
    if (n < 0 || Game.finalBossPresent || n % 16 != 0 || Game.stageBossPresent) {
        return;
    }
    int32_t columns = StageMap.columns;
    if (columns < 1) {
        return;  // no map loaded
    }
    int32_t step = 256 / columns;
    int32_t row = StageMap.rows - n / 16;
    // At n = 0 the row is one past the bottom; once the scroll passes the top row there is
    // nothing left to spawn.
    if (row < 0 || row >= StageMap.rows) {
        return;
    }
    for (int32_t i = 0; i < columns; ++i) {
        int32_t cell = StageMap.cells[row * columns + i];
        if (cell >= 1 && cell <= EnemyTypeCount) {
            _spawnenemy(step * i, -48, cell - 1);
        }
    }
}
