// A folder of this test process's own for the files a test writes.
//
// ctest runs many test programs at once, and each test of a program runs in a process of its own,
// so a fixed name under the shared temporary folder can be rewritten by one test while another
// reads it. Every process gets its own folder instead, removed again when the process ends.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace test_support {

class ScratchDir {
  public:
    ScratchDir()
        : path_(std::filesystem::path(::testing::TempDir()) / ("mofu_test_" + std::to_string(getpid()))) {
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ignored;
        // Only the process that made the folder removes it: a death test's child leaves it alone.
        if (owner_ == getpid()) std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // The folder's name with a trailing slash, ready to take a file name.
    std::string prefix() const { return path_.string() + "/"; }

  private:
    std::filesystem::path path_;
    pid_t owner_ = getpid();
};

// The folder of this process, made on first use.
inline std::string scratchDir() {
    static ScratchDir dir;
    return dir.prefix();
}

}  // namespace test_support
