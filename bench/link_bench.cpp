// Link benchmark: how fast the utility talks to the X input module, measured
// against the module simulator over real shared memory at the link's real
// timing, each goal beside its reference in the same run. The simulator runs
// in a child process, as the module would, so the CPU time of idle ports is
// the utility's own. With an X display it also times the settings dialog
// coming up with ten controllers against a bare Qt dialog with the same tabs.
//
// It creates the device table with its fixed key, so run it in an IPC
// namespace of its own (with --x11, a private Xvfb for the dialog timing):
//   tests/support/run-isolated.sh --x11 -- build/release/bench/zentapad-link-bench
// --quick does fewer iterations, a 1 s idle window and one dialog start (the
// test suite's smoke run).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cal4p.h"
#include "clearlinz.h"
#include "device.h"
#include "port.h"
#include "records.h"
#include "simulator.h"
#include "table.h"
#include "window_timing.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDevices = 10;

// The goals.
constexpr double kRoundTripMedianMs = 1.0;
constexpr double kRoundTripP99Ms = 2.0;
constexpr double kClearParameterMs = 150.0;
constexpr double kIdleRatio = 1.1;
constexpr double kDialogRatio = 1.6;

struct Options
{
    bool quick = false;
    int roundTrips = 2000;
    int clearRuns = 10;
    int parameterRuns = 5;
    int idleSeconds = 10;
    int dialogRuns = 5;
};

struct Row
{
    std::string what;
    std::string value;
    std::string reference;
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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return percentile(values, 0.5);
}

std::string format(const char* pattern, double value)
{
    char text[48];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string ms(double value)
{
    return format("%.2f ms", value);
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

// "Clear Parameter" by the Tool page's own sequence, on a cached record with
// a grid, as after a linearization: 2 report formats, 64 word reads, the
// calibration and linearization records, 42 word writes (words 0-40 and the
// checksum), the sync.
double clearParameter(CZPObject& device, int& failures)
{
    device.setDefaultLinzInfo();
    device.linzInfo.grid[0].dx = 1;
    const auto start = Clock::now();
    failures += ClearLinearization(*device.port, device.linzInfo) != 0 ? 0 : 1;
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
             ms(percentile(samples, 0.5)), "", "", ""},
            {"4-point write-back, max", ms(samples.back()), "", "", ""}};
}

double readAllDevices(std::vector<std::unique_ptr<CZPObject>>& devices, int& failures)
{
    const auto start = Clock::now();
    for (auto& device : devices)
        failures += device->getDeviceParameters() == 1 ? 0 : 1;
    return msSince(start);
}

// CPU seconds a thread has used so far.
double threadCpuSeconds(pthread_t thread)
{
    clockid_t clock;
    timespec t{};
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &t) != 0)
        return 0;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double cpuSeconds(const std::vector<pthread_t>& threads)
{
    double sum = 0;
    for (pthread_t thread : threads)
        sum += threadCpuSeconds(thread);
    return sum;
}

struct IdleLoad
{
    double portsPercent; // of a core, the receive threads of the idle ports
    double barePercent;  // of a core, as many bare threads sleeping RX_POLL_MS
};

// The ports' receive threads and as many bare threads that do nothing but the
// 5 ms sleep run side by side through one window; each group's CPU time is
// read off its own threads, so both see the same machine at the same time.
IdleLoad idleLoad(int seconds, const std::vector<std::unique_ptr<CZPObject>>& devices)
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> sleepers;
    for (size_t i = 0; i < devices.size(); ++i)
        sleepers.emplace_back([&stop] {
            while (!stop.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(RX_POLL_MS));
        });
    std::vector<pthread_t> ports;
    std::vector<pthread_t> bare;
    for (const auto& device : devices)
        ports.push_back(device->port->rxThread.native_handle());
    for (auto& sleeper : sleepers)
        bare.push_back(sleeper.native_handle());

    const double ports0 = cpuSeconds(ports);
    const double bare0 = cpuSeconds(bare);
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double wall = msSince(start) / 1000.0;
    const IdleLoad load{100.0 * (cpuSeconds(ports) - ports0) / wall,
                        100.0 * (cpuSeconds(bare) - bare0) / wall};
    stop.store(true);
    for (auto& sleeper : sleepers)
        sleeper.join();
    return load;
}

// ---------------------------------------------------------------------------
// The dialog against its bare reference, started in turn on one X server.

struct DialogTimes
{
    std::string skipped; // why there are no figures, else empty
    bool failed = false; // a program did not show its window: skipped says how
    double dialogMs = 0;
    double bareMs = 0;
    int runs = 0;
};

DialogTimes dialogTimes(int runs)
{
    DialogTimes times;
#if defined(ZENTAPAD_PROGRAM) && defined(ZENTAPAD_BARE_DIALOG)
    // The dialog's title with the simulator's first device active.
    constexpr char kDialogTitle[] = "VorlenzTouch - /dev/ttyS0";
    times.skipped = NoDisplayReason();
    if (!times.skipped.empty())
        return times;
    const std::vector<std::string> dialog{ZENTAPAD_PROGRAM};
    const std::vector<std::string> bare{ZENTAPAD_BARE_DIALOG, kDialogTitle};
    std::vector<double> dialogSamples;
    std::vector<double> bareSamples;
    // The first start of each warms the caches (fonts, libraries) for the rest.
    for (int i = -1; i < runs; ++i) {
        const WindowTiming d = TimeWindow(dialog, kDialogTitle, 30000);
        const WindowTiming b = TimeWindow(bare, kDialogTitle, 30000);
        if (!d.ok || !b.ok) {
            times.skipped = !d.ok ? d.error : b.error;
            times.failed = true;
            return times;
        }
        if (i >= 0) {
            dialogSamples.push_back(d.ms);
            bareSamples.push_back(b.ms);
        }
    }
    times.dialogMs = median(dialogSamples);
    times.bareMs = median(bareSamples);
    times.runs = runs;
#else
    (void)runs;
    times.skipped = "the dialog is not built here";
#endif
    return times;
}

void printTable(const std::vector<Row>& rows)
{
    const char* pattern = "%-48s %-16s %-44s %-10s %s\n";
    std::printf(pattern, "measurement", "value", "reference (same run)", "goal", "met");
    for (const auto& row : rows)
        std::printf(pattern, row.what.c_str(), row.value.c_str(), row.reference.c_str(),
                    row.goal.c_str(), row.met.c_str());
}

Options parseOptions(int argc, char** argv, bool& ok)
{
    Options options;
    ok = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            options = Options{true, 200, 2, 1, 1, 1};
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

    const auto trips = roundTrips(*devices[0], options.roundTrips, failures);
    const double tripMedian = percentile(trips, 0.5);
    const double tripP99 = percentile(trips, 0.99);
    const std::string n = " (n=" + std::to_string(trips.size()) + ")";
    rows.push_back({"get request round trip, median" + n, ms(tripMedian), "",
                    "<= " + ms(kRoundTripMedianMs), yesNo(tripMedian <= kRoundTripMedianMs)});
    rows.push_back({"get request round trip, p99", ms(tripP99), "", "<= " + ms(kRoundTripP99Ms),
                    yesNo(tripP99 <= kRoundTripP99Ms)});
    rows.push_back({"get request round trip, max", ms(trips.back()), "", "", ""});

    std::vector<double> clears;
    for (int i = 0; i < options.clearRuns; ++i)
        clears.push_back(clearParameter(*devices[0], failures));
    std::sort(clears.begin(), clears.end());
    const double clearMedian = percentile(clears, 0.5);
    rows.push_back(
        {"Clear Parameter, 111 requests, median (n=" + std::to_string(clears.size()) + ")",
         ms(clearMedian), "", "<= " + ms(kClearParameterMs),
         yesNo(clearMedian <= kClearParameterMs)});
    rows.push_back({"Clear Parameter, max", ms(clears.back()), "", "", ""});

    for (Row& row : fourPointWriteBackRows(*devices[0], options.clearRuns, failures))
        rows.push_back(std::move(row));

    std::vector<double> reads;
    for (int i = 0; i < options.parameterRuns; ++i)
        reads.push_back(readAllDevices(devices, failures));
    rows.push_back(
        {"getDeviceParameters, 10 devices, median (n=" + std::to_string(reads.size()) + ")",
         ms(median(reads)), "", "", ""});

    const IdleLoad idle = idleLoad(options.idleSeconds, devices);
    const double idleRatio = idle.barePercent > 0 ? idle.portsPercent / idle.barePercent : 0;
    rows.push_back({"10 idle ports, " + std::to_string(options.idleSeconds) + " s, CPU",
                    format("%.2f %% of a core", idle.portsPercent),
                    "10 bare threads sleeping 5 ms: " + format("%.2f %%", idle.barePercent),
                    "<= " + format("%.2f x", kIdleRatio),
                    format("%.2f x ", idleRatio) + yesNo(idleRatio <= kIdleRatio)});

    // The dialog opens the same rings: the benchmark's own ports must be gone.
    devices.clear();
    const DialogTimes dialog = dialogTimes(options.dialogRuns);
    if (dialog.skipped.empty()) {
        const double ratio = dialog.dialogMs / dialog.bareMs;
        rows.push_back(
            {"dialog up with 10 controllers, median (n=" + std::to_string(dialog.runs) + ")",
             ms(dialog.dialogMs), "bare Qt dialog, same tabs: " + ms(dialog.bareMs),
             "<= " + format("%.2f x", kDialogRatio),
             format("%.2f x ", ratio) + yesNo(ratio <= kDialogRatio)});
    } else {
        rows.push_back({"dialog up with 10 controllers",
                        (dialog.failed ? "FAILED: " : "skipped: ") + dialog.skipped, "", "", ""});
    }

    simulator.stop();

    std::printf("Link benchmark against the module simulator%s\n\n",
                options.quick ? " (quick run)" : "");
    printTable(rows);
    if (failures > 0) {
        std::printf("\n%d requests or EEPROM write-backs failed\n", failures);
        return 1;
    }
    return dialog.failed ? 1 : 0;
}
