// The final boss's trajectory file: the loader's checks and the shipped recording.
#include "enemies/path.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace {

// Builds the bytes of a trajectory file: a 4-byte count, then 8 bytes for each point, x before y.
// The count is passed apart from the points so that a test can make it disagree with them.
std::vector<uint8_t> _image(int32_t count, const std::vector<PathPoint>& points, std::size_t extra = 0) {
    std::vector<uint8_t> bytes;
    auto put = [&bytes](int32_t v) {
        // Shifting the unsigned form gives the two's complement bytes, lowest first, on any host:
        // -1 becomes FF FF FF FF.
        const uint32_t u = static_cast<uint32_t>(v);
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(u >> shift));
    };
    put(count);
    for (const PathPoint& p : points) {
        put(p.x);
        put(p.y);
    }
    bytes.insert(bytes.end(), extra, 0xAB);
    return bytes;
}

// The name is appended directly, so the scratch folder must end with a separator. A failed open
// still returns the path, and the load that follows then reports the failure.
std::string _writetemp(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = test_support::scratchDir() + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return path;
    // An empty image skips the write, but opening has already created a file of zero bytes.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

class PathTest : public ::testing::Test {
  protected:
    // The loaded path is global, so it is freed after each test and no points carry over to the
    // next.
    void TearDown() override { _freetrajectory(); }
};

}  // namespace

TEST_F(PathTest, LoadsLittleEndianPoints) {
    // The values cover the marker, a negative number and 65536, which needs the third byte and
    // would come back as 0 from a 16-bit read.
    const std::vector<PathPoint> points = {{100, 200}, {103, 204}, {PathMarker, 0}, {-7, 65536}};
    const std::string path = _writetemp("path_good.pt", _image(4, points));
    // The text put in beforehand shows that a successful load empties the message.
    char error[256] = "unchanged";
    ASSERT_TRUE(_loadtrajectory(path.c_str(), error, sizeof error));
    EXPECT_STREQ(error, "");
    ASSERT_EQ(TrajectoryPath.count, 4);
    ASSERT_NE(TrajectoryPath.points, nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(TrajectoryPath.points[i].x, points[static_cast<std::size_t>(i)].x);
        EXPECT_EQ(TrajectoryPath.points[i].y, points[static_cast<std::size_t>(i)].y);
    }
    // The marker's bytes are 01 00 FF FF.
    const std::vector<uint8_t> bytes = _image(1, {{PathMarker, 0}});
    // Offset 4 is the first x, just behind the count. Read lowest byte first, 01 00 FF FF is
    // 0xFFFF0001, or -65535.
    EXPECT_EQ(bytes[4], 0x01);
    EXPECT_EQ(bytes[5], 0x00);
    EXPECT_EQ(bytes[6], 0xFF);
    EXPECT_EQ(bytes[7], 0xFF);
}

TEST_F(PathTest, AcceptsWhatTheFileHolds) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int count;
    };
    // A file may hold more than its count claims, and the rest is ignored: 11 extra bytes would be
    // enough for another 8-byte point, yet the count stays 1.
    const Case cases[] = {
        {"no points", _image(0, {}), 0},
        {"bytes after the points", _image(1, {{5, 6}}, 11), 1},
        {"a count below what is held", _image(1, {{5, 6}, {7, 8}}), 1},
    };
    for (const Case& c : cases) {
        char error[256];
        EXPECT_TRUE(_parsetrajectory(c.bytes.data(), c.bytes.size(), "mofu3.pt", error, sizeof error))
            << c.what;
        EXPECT_EQ(TrajectoryPath.count, c.count) << c.what;
        if (c.count == 0) {
            EXPECT_EQ(TrajectoryPath.points, nullptr) << c.what;
        } else {
            EXPECT_EQ(TrajectoryPath.points[0].x, 5) << c.what;
        }
    }
}

TEST_F(PathTest, RejectsCountsTheFileCannotHold) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* says;
    };
    std::vector<uint8_t> threeBytes = {1, 0, 0};
    // The count claims one point, but only 4 of its 8 bytes follow, and 4 / 8 leaves no whole
    // point.
    std::vector<uint8_t> halfPoint = _image(1, {});
    halfPoint.insert(halfPoint.end(), {1, 2, 3, 4});
    // The count must be compared with the bytes held, not multiplied out in 32 bits: 0x7FFFFFFF
    // times 8 would wrap to -8 and pass as small.
    const Case cases[] = {
        {"empty file", {}, "too short"},
        {"three bytes", threeBytes, "too short"},
        {"negative count", _image(-1, {{1, 2}}), "negative"},
        {"most negative count", _image(INT32_MIN, {}), "negative"},
        {"count beyond the points", _image(3, {{1, 2}, {3, 4}}), "claims 3 points but holds only 2"},
        {"half a point", halfPoint, "claims 1 points but holds only 0"},
        {"a huge count", _image(0x7FFFFFFF, {{1, 2}}), "holds only 1"},
    };
    for (const Case& c : cases) {
        // A good path loaded first is dropped by the failure, not kept half-replaced.
        const std::vector<uint8_t> good = _image(2, {{1, 1}, {9, 9}});
        // Loading without a message buffer must also work when nothing goes wrong.
        ASSERT_TRUE(_parsetrajectory(good.data(), good.size(), "good", nullptr, 0));
        char error[256] = "";
        EXPECT_FALSE(_parsetrajectory(c.bytes.data(), c.bytes.size(), "mofu3.pt", error, sizeof error))
            << c.what;
        EXPECT_NE(std::strstr(error, c.says), nullptr) << c.what << ": " << error;
        EXPECT_NE(std::strstr(error, "mofu3.pt"), nullptr) << c.what << ": " << error;
        EXPECT_EQ(TrajectoryPath.count, 0) << c.what;
        EXPECT_EQ(TrajectoryPath.points, nullptr) << c.what;
    }
}

TEST_F(PathTest, FileFaultsAreReportedWithTheFileName) {
    char error[256] = "";
    const std::string missing = test_support::scratchDir() + "no_such_dir/mofu3.pt";
    EXPECT_FALSE(_loadtrajectory(missing.c_str(), error, sizeof error));
    EXPECT_NE(std::strstr(error, missing.c_str()), nullptr) << error;
    EXPECT_NE(std::strstr(error, "could not be opened"), nullptr) << error;

    // The file opens, so the message must come from the check of its contents: 8 bytes after the
    // count make 1 point, not 5.
    const std::string shortFile = _writetemp("path_short.pt", _image(5, {{1, 2}}));
    EXPECT_FALSE(_loadtrajectory(shortFile.c_str(), error, sizeof error));
    EXPECT_NE(std::strstr(error, "claims 5 points but holds only 1"), nullptr) << error;
    EXPECT_EQ(TrajectoryPath.count, 0);

    // A small buffer gets a cut message, still ended.
    char tiny[8];
    // Filling the buffer with letters leaves no stray zero, so a length of 7 proves that the end
    // mark was written into the last of the 8 bytes.
    std::memset(tiny, 'x', sizeof tiny);
    EXPECT_FALSE(_loadtrajectory(missing.c_str(), tiny, sizeof tiny));
    EXPECT_EQ(std::strlen(tiny), 7u);
    // No buffer at all is allowed.
    EXPECT_FALSE(_loadtrajectory(missing.c_str(), nullptr, 0));
    EXPECT_FALSE(_loadtrajectory(nullptr, error, sizeof error));
}

TEST_F(PathTest, ShippedRecordingIsAPlayableLoop) {
    const std::string path = std::string(MOFU_SOURCE_DIR) + "/data/mofu3.pt";
    char error[256] = "";
    ASSERT_TRUE(_loadtrajectory(path.c_str(), error, sizeof error)) << error;
    const int count = TrajectoryPath.count;
    const PathPoint* p = TrajectoryPath.points;
    ASSERT_GT(count, 100);
    // The first point is the reference for all others: it must be a real point.
    ASSERT_NE(p[0].x, PathMarker);
    ASSERT_NE(p[0].y, PathMarker);
    int markers = 0;
    int denseSteps = 0;
    int sparseSteps = 0;
    const PathPoint* last = &p[0];
    for (int i = 1; i < count; ++i) {
        // Either coordinate can carry the marker. A marker is no position, so last keeps the real
        // point before it and the next step is measured across the gap.
        if (p[i].x == PathMarker || p[i].y == PathMarker) {
            ++markers;
            continue;
        }
        // The 104 x 96 boss, placed at (32, 64) plus the difference, stays on the field.
        const int x = 32 + p[i].x - p[0].x;
        const int y = 64 + p[i].y - p[0].y;
        // With the size of the boss taken off, x may run from 0 to 152 and y from 0 to 362 - 96 =
        // 266.
        EXPECT_GE(x, 0) << i;
        EXPECT_LE(x, 256 - 104) << i;
        EXPECT_GE(y, 0) << i;
        EXPECT_LE(y + 96, 362) << i;
        const int dx = p[i].x - last->x;
        const int dy = p[i].y - last->y;
        // Squared distances need no root: below 8 is a step shorter than about 2.8 pixels, and 25
        // or more is a step of at least 5.
        const int d2 = dx * dx + dy * dy;
        if (d2 < 8) ++denseSteps;
        if (d2 >= 25) ++sparseSteps;
        last = &p[i];
    }
    EXPECT_GT(markers, 0) << "the trail is switched somewhere";
    EXPECT_EQ(markers % 2, 0) << "each loop ends with the trail on, as it starts";
    EXPECT_GT(denseSteps, 50) << "stretches flown slowly";
    EXPECT_GT(sparseSteps, 20) << "stretches flown fast";
    // It ends next to where it began, so the jump back to the start is small.
    EXPECT_LE(std::abs(last->x - p[0].x), 3);
    EXPECT_LE(std::abs(last->y - p[0].y), 3);
}
