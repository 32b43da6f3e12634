// Link benchmark: how fast the utility talks to the X input module, measured
// against the module simulator over real shared memory at the link's real
// timing. The simulator runs in a child process, as the module would, so the
// CPU time of idle ports is the utility's own.
//
// It creates the device table with its fixed key, so run it in an IPC
// namespace of its own:
//   unshare --ipc build/dev/bench/zentapad-link-bench [--quick]
//   tests/support/run-isolated.sh -- build/dev/bench/zentapad-link-bench
// --quick does fewer iterations and a 1 s idle window (the test suite's smoke run).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cal4p.h"
#include "device.h"
#include "frame.h"
#include "port.h"
#include "records.h"
#include "simulator.h"
#include "table.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDevices = 10;
constexpr int kEepromWords = 64;
constexpr int kClearWrittenWords = 41; // words 0-40; the checksum word follows
constexpr int kChecksumWord = 63;
constexpr uint16_t kChecksumBase = 0x55;

struct Options
{
    bool quick = false;
    int roundTrips = 1000;
    int clearRuns = 10;
    int parameterRuns = 5;
    int idleSeconds = 10;
};

struct Row
{
    std::string what;
    std::string value;
    std::string goal;
    std::string met;
};

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// p in [0, 1]; the nearest-rank percentile of an already sorted sample.
double percentile(const std::vector<double>& sorted, double p)
{
    if (sorted.empty())
        return 0;
    const auto rank = static_cast<size_t>(std::ceil(p * static_cast<double>(sorted.size())));
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

std::string ms(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f ms", value);
    return text;
}

std::string yesNo(bool met)
{
    return met ? "yes" : "NO";
}

// ---------------------------------------------------------------------------
// The simulator in a child process: it serves until its pipe is closed.

class SimulatorProcess
{
public:
    bool start()
    {
        int ready[2];
        int control[2];
        if (pipe(ready) != 0 || pipe(control) != 0)
            return false;
        pid_ = fork();
        if (pid_ < 0)
            return false;
        if (pid_ == 0) {
            close(ready[0]);
            close(control[1]);
            _exit(serve(ready[1], control[0]));
        }
        close(ready[1]);
        close(control[0]);
        control_ = control[1];
        char ok = 0;
        const bool started = read(ready[0], &ok, 1) == 1 && ok == 1;
        close(ready[0]);
        return started;
    }

    void stop()
    {
        if (pid_ <= 0)
            return;
        close(control_);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    ~SimulatorProcess() { stop(); }

private:
    static int serve(int ready, int control)
    {
        zpsim::Profile profile;
        for (int i = 0; i < kDevices; ++i) {
            zpsim::DeviceProfile device;
            device.path = "/dev/ttyS" + std::to_string(i);
            profile.devices.push_back(device);
        }
        {
            zpsim::Simulator sim(profile);
            const char ok = sim.ok() ? 1 : 0;
            if (write(ready, &ok, 1) != 1 || ok == 0)
                return 1;
            char byte;
            while (read(control, &byte, 1) > 0) {
            }
        } // the simulator removes its segments here
        return 0;
    }

    pid_t pid_ = -1;
    int control_ = -1;
};

// ---------------------------------------------------------------------------

std::vector<std::unique_ptr<CZPObject>> openDevices()
{
    std::vector<std::unique_ptr<CZPObject>> devices;
    const int count = std::min(CPort::GetNumsOfDevices(), DV_MAX_DEVICES);
    for (int i = 0; i < count; ++i) {
        char name[DEVICE_NAME_MAX + 1];
        tagShareInfo tx{};
        tagShareInfo rx{};
        if (CPort::GetDevice(i, name, sizeof name, &tx, &rx) == 1)
            devices.push_back(std::make_unique<CZPObject>(&tx, &rx));
    }
    return devices;
}

// The round trip of one get request, request after request.
std::vector<double> roundTrips(CZPObject& device, int n, int& failures)
{
    std::vector<double> samples;
    samples.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const auto start = Clock::now();
        failures += device.getBeepInfo() == 1 ? 0 : 1;
        samples.push_back(msSince(start));
    }
    std::sort(samples.begin(), samples.end());
    return samples;
}

// "Clear Parameter" as the Tool page runs it: 2 report formats, 64 word
// reads, the calibration and linearization records, 42 word writes, the sync.
double clearParameter(CZPObject& device, int& failures)
{
    CPort& port = *device.port;
    const auto count = [&failures](int result) { failures += result != 0 ? 0 : 1; };
    const auto start = Clock::now();

    unsigned long format = BRANCH_ENABLE_POINT;
    count(port.SetBranchInfo(&format));
    uint16_t image[kEepromWords] = {};
    for (int a = 0; a < kEepromWords; ++a)
        count(port.GetEEPROM(static_cast<unsigned char>(a), &image[a]));

    device.setDefaultLinzInfo();
    tagLinzInfo linz = device.linzInfo;
    tagCalInfo cal{linz.x0, linz.y0, linz.x1, linz.y1, linz.x2, linz.y2, linz.x3, linz.y3};
    count(port.SetCalInfo(&cal));
    count(port.SetLinzInfo(&linz));

    for (int a = 8; a <= 32; ++a)
        image[a] = 0;
    uint16_t sum = kChecksumBase;
    for (int a = 0; a < kChecksumWord; ++a)
        sum = static_cast<uint16_t>(sum + image[a]);
    image[kChecksumWord] = sum;
    for (int a = 0; a < kClearWrittenWords; ++a)
        count(port.SetEEPROM(static_cast<unsigned char>(a), image[a]));
    count(port.SetEEPROM(kChecksumWord, image[kChecksumWord]));

    count(port.SyncModuleData());
    format = BRANCH_DISABLE;
    count(port.SetBranchInfo(&format));
    return msSince(start);
}

// The write-back at the end of a 4-point run, by the screen's own code: the
// calibration record, 64 word reads, 9 word writes (words 0-7 and the
// checksum) and the sync request: 75 requests.
double fourPointWriteBack(CZPObject& device, int& failures)
{
    CCal4P screen(device.port, nullptr);
    const int xs[] = {118, 1931, 1928, 121};
    const int ys[] = {1936, 1933, 109, 113};
    for (int n = 0; n < 4; ++n) {
        screen.pointX[n] = xs[n];
        screen.pointY[n] = ys[n];
    }
    screen.CalCalInfo();
    const auto start = Clock::now();
    screen.UpdateDriverCalInfo();
    const double elapsed = msSince(start);
    failures += screen.Stored == 1 ? 0 : 1;
    return elapsed;
}

std::vector<Row> fourPointWriteBackRows(CZPObject& device, int runs, int& failures)
{
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i)
        samples.push_back(fourPointWriteBack(device, failures));
    std::sort(samples.begin(), samples.end());
    return {{"4-point write-back, 75 requests, median (n=" + std::to_string(samples.size()) + ")",
             ms(percentile(samples, 0.5)), "", ""},
            {"4-point write-back, max", ms(samples.back()), "", ""}};
}

double readAllDevices(std::vector<std::unique_ptr<CZPObject>>& devices, int& failures)
{
    const auto start = Clock::now();
    for (auto& device : devices)
        failures += device->getDeviceParameters() == 1 ? 0 : 1;
    return msSince(start);
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct IdleLoad
{
    double percentOfCore;
    double microsPerPoll; // CPU time of one receive-thread wake-up
};

// What the process uses while its ports only poll: nothing else runs in it
// meanwhile, the simulator being another process.
IdleLoad idleLoad(int seconds, int ports)
{
    const double cpu0 = cpuSeconds();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double wall = msSince(start) / 1000.0;
    const double cpu = cpuSeconds() - cpu0;
    const double polls = ports * wall * 1000.0 / RX_POLL_MS;
    return {100.0 * cpu / wall, polls > 0 ? cpu * 1e6 / polls : 0};
}

// The same window for bare threads that do nothing but the 5 ms sleep: the
// floor that any poll at that period costs on this machine.
double bareSleepLoad(int seconds, int threads)
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> sleepers;
    for (int i = 0; i < threads; ++i)
        sleepers.emplace_back([&stop] {
            while (!stop.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(RX_POLL_MS));
        });
    const double cpu0 = cpuSeconds();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double wall = msSince(start) / 1000.0;
    const double cpu = cpuSeconds() - cpu0;
    stop.store(true);
    for (auto& sleeper : sleepers)
        sleeper.join();
    return 100.0 * cpu / wall;
}

void printTable(const std::vector<Row>& rows)
{
    std::printf("%-46s %-22s %-12s %s\n", "measurement", "value", "goal", "met");
    for (const auto& row : rows)
        std::printf("%-46s %-22s %-12s %s\n", row.what.c_str(), row.value.c_str(), row.goal.c_str(),
                    row.met.c_str());
}

Options parseOptions(int argc, char** argv, bool& ok)
{
    Options options;
    ok = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            options = Options{true, 200, 2, 1, 1};
        } else {
            std::fprintf(stderr, "usage: %s [--quick]\n", argv[0]);
            ok = false;
        }
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    bool ok = false;
    const Options options = parseOptions(argc, argv, ok);
    if (!ok)
        return 2;
    // A table that is already there belongs to a running module or another
    // run; the simulator must not take it over.
    if (shmget(Zentapad_key, 0, 0) >= 0) {
        std::fprintf(stderr,
                     "a device table already exists in this IPC namespace; run the benchmark in "
                     "a private one: unshare --ipc %s\n",
                     argv[0]);
        return 2;
    }

    SimulatorProcess simulator;
    if (!simulator.start()) {
        std::fprintf(stderr, "the module simulator did not start\n");
        return 1;
    }
    auto devices = openDevices();
    if (devices.size() != kDevices) {
        std::fprintf(stderr, "expected %d devices, found %zu\n", kDevices, devices.size());
        return 1;
    }

    int failures = 0;
    std::vector<Row> rows;
    const double poll2 = 2.0 * RX_POLL_MS;

    const auto trips = roundTrips(*devices[0], options.roundTrips, failures);
    const double median = percentile(trips, 0.5);
    const std::string n = " (n=" + std::to_string(trips.size()) + ")";
    rows.push_back({"get request round trip, median" + n, ms(median), "<= " + ms(poll2),
                    yesNo(median <= poll2)});
    rows.push_back({"get request round trip, p99", ms(percentile(trips, 0.99)), "", ""});
    rows.push_back({"get request round trip, max", ms(trips.back()), "", ""});

    std::vector<double> clears;
    for (int i = 0; i < options.clearRuns; ++i)
        clears.push_back(clearParameter(*devices[0], failures));
    std::sort(clears.begin(), clears.end());
    const double clearMedian = percentile(clears, 0.5);
    rows.push_back(
        {"Clear Parameter, 111 requests, median (n=" + std::to_string(clears.size()) + ")",
         ms(clearMedian), "< 1000 ms", yesNo(clearMedian < 1000)});
    rows.push_back({"Clear Parameter, max", ms(clears.back()), "", ""});

    for (Row& row : fourPointWriteBackRows(*devices[0], options.clearRuns, failures))
        rows.push_back(std::move(row));

    std::vector<double> reads;
    for (int i = 0; i < options.parameterRuns; ++i)
        reads.push_back(readAllDevices(devices, failures));
    std::sort(reads.begin(), reads.end());
    rows.push_back(
        {"getDeviceParameters, 10 devices, median (n=" + std::to_string(reads.size()) + ")",
         ms(percentile(reads, 0.5)), "", ""});

    const IdleLoad idle = idleLoad(options.idleSeconds, static_cast<int>(devices.size()));
    char text[32];
    std::snprintf(text, sizeof text, "%.2f %% of a core", idle.percentOfCore);
    rows.push_back({"10 idle ports, " + std::to_string(options.idleSeconds) + " s", text, "< 2 %",
                    yesNo(idle.percentOfCore < 2.0)});
    std::snprintf(text, sizeof text, "%.1f us", idle.microsPerPoll);
    rows.push_back({"idle CPU per receive-thread poll", text, "", ""});

    devices.clear();
    const double floor = bareSleepLoad(options.idleSeconds, kDevices);
    std::snprintf(text, sizeof text, "%.2f %% of a core", floor);
    rows.push_back({"reference: 10 bare threads sleeping 5 ms", text, "", ""});

    simulator.stop();

    std::printf("Link benchmark against the module simulator%s\n\n",
                options.quick ? " (quick run)" : "");
    printTable(rows);
    if (failures > 0) {
        std::printf("\n%d requests were not answered\n", failures);
        return 1;
    }
    return 0;
}
