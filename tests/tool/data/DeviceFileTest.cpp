// Writing into a named pipe: whatever the reader does, the write either
// delivers every byte or ends with an error at its deadline.
#include "tool/data/DeviceFile.h"

#include "tool/data/Error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace tillora {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

class NamedPipe : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("device-file-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "pipe").string();
        ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path dir_;
    std::string path_;
};

// More than a pipe holds without a reader.
const std::string kText(1 << 20, 'x');

TEST_F(NamedPipe, AReaderGetsEveryByte) {
    std::future<std::string> read = std::async(std::launch::async, [this] {
        std::string got;
        const int fd = ::open(path_.c_str(), O_RDONLY);
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            got.append(buffer, static_cast<std::size_t>(n));
        ::close(fd);
        return got;
    });
    WriteToDevice(kText, path_, 60s);
    EXPECT_EQ(read.get(), kText);
}

TEST_F(NamedPipe, EndsAtTheDeadlineWhenNobodyReads) {
    // Nobody opens the pipe.
    try {
        WriteToDevice(kText, path_, 100ms);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_THAT(e.what(), HasSubstr("Nobody opened it for reading in time."));
    }
    // A reader opens it and never reads.
    const int reader = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    try {
        WriteToDevice(kText, path_, 100ms);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_THAT(e.what(), HasSubstr("It took no more bytes in time."));
    }
    ::close(reader);
}

} // namespace
} // namespace tillora
