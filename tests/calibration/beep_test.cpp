// The calibration beep on a console that has no speaker (a plain file takes
// no tone request, as a console without one does) and on none at all.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "beep.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs `body` with standard output going into a pipe; returns what it wrote.
template <typename F> std::string CaptureStdout(F body)
{
    // The pipe is read only after `body` has returned, so the output must fit in the pipe's buffer
    // or `body` would block. Text still held in a stdio buffer at that point is not captured.
    int pipeFds[2];
    EXPECT_EQ(pipe(pipeFds), 0);
    const int saved = dup(STDOUT_FILENO);
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[1]);
    body();
    // Putting the old output back also closes this process's last write end of the pipe, so the
    // read loop can reach the end.
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string out;
    char buf[64];
    // If some other process still held the write end, a blocking read would hang here; this way it
    // fails and ends the loop.
    fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) {
        out.append(buf, static_cast<size_t>(n));
    }
    close(pipeFds[0]);
    return out;
}

// The count includes the descriptor that the directory iterator itself holds, so it is only good
// for comparing with another call.
int OpenDescriptors()
{
    int n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        ++n;
    }
    return n;
}

class BeepTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An array and not a pointer to a literal, because mkstemp writes the chosen name over the
        // X's.
        char name[] = "/tmp/zentapad-console-XXXXXX";
        const int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        console_ = name;
        zentapad::SetConsoleDevice(console_.c_str());
    }
    void TearDown() override
    {
        // The console device is set outside the fixture and would carry over into later tests.
        zentapad::SetConsoleDevice("/dev/console");
        fs::remove(console_);
    }
    std::string console_;
};

TEST_F(BeepTest, StartsWithOneToneOf200MsAt1000Hz)
{
    CBeep beep;
    EXPECT_EQ(beep.consoleFd, -1);
    EXPECT_EQ(beep.frequency, 1000);
    EXPECT_EQ(beep.duration, 200);
    EXPECT_EQ(beep.count, 1);
    EXPECT_EQ(beep.interval, 100);
    EXPECT_EQ(beep.intervalAfterLast, 0);
}

TEST_F(BeepTest, RingsTheTerminalBellWhenTheConsoleTakesNoTone)
{
    CBeep beep;
    // Taken before the capture starts; the capture closes its own descriptors, so a difference
    // afterwards comes from Play.
    const int before = OpenDescriptors();
    int result = -1;
    const std::string out = CaptureStdout([&] { result = beep.Play(); });
    EXPECT_EQ(out, std::string(1, '\a'));
    EXPECT_EQ(result, 0); // the result of closing the console
    EXPECT_EQ(beep.consoleFd, -1);
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(BeepTest, KeepsItsTimingWithoutASpeaker)
{
    struct Row
    {
        int count;
        int intervalAfterLast;
        std::chrono::milliseconds atLeast;
    };
    // Two tones take 200 + 100 + 200 = 500 ms, and the interval after the last one makes it 600.
    // Only a lower bound is checked, as a busy machine may take longer.
    for (const Row& row : {Row{1, 0, 200ms}, Row{2, 0, 500ms}, Row{2, 1, 600ms}}) {
        CBeep beep;
        beep.count = row.count;
        beep.intervalAfterLast = row.intervalAfterLast;
        const auto start = std::chrono::steady_clock::now();
        const std::string out = CaptureStdout([&] { beep.Play(); });
        EXPECT_GE(std::chrono::steady_clock::now() - start, row.atLeast) << row.count;
        EXPECT_EQ(out, std::string(static_cast<size_t>(row.count), '\a'));
    }
}

// Unlike a console that opens but refuses the tone, one that cannot be opened gets no bell.
// Starting `result` at -1 shows that the 0 came from Play.
TEST_F(BeepTest, IsSilentWhenTheConsoleCannotBeOpened)
{
    zentapad::SetConsoleDevice("/nonexistent/console");
    CBeep beep;
    int result = -1;
    const std::string out = CaptureStdout([&] { result = beep.Play(); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(beep.consoleFd, -1);
}

} // namespace
