#pragma once

// A stand-in for the maker's X input module, for tests, benchmarks and the
// demo. It publishes a device table and each device's two rings in System V
// shared memory, reads the frames the utility writes, answers every request
// with the module's reply, and can inject notifications, touch reports and
// faults. It is written from the protocol's frame tables and shares no header
// with the utility's link code, so a wrong constant on either side shows up.

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace zpsim {

using Bytes = std::vector<uint8_t>;
using Millis = std::chrono::milliseconds;

constexpr int kTableKey = 1324;
constexpr int kTableSize = 1492;
constexpr int kMaxDevices = 10;
constexpr int kEepromWords = 64;

// Reply codes, one per record; they key the records a device keeps.
enum RecordCode : uint8_t
{
    kCal = 0x31,
    kLinz = 0x32,
    kEdge = 0x33,
    kClick = 0x34,
    kHold = 0x35,
    kRect = 0x37,
    kMouse = 0x3C,
    kBeep = 0x3E,
};

// One controller as the module serves it.
struct DeviceProfile
{
    std::string path = "/dev/ttyS0"; // the toModule entry's node path (copied raw, up to 64 bytes)
    std::string fromPath;            // the fromModule entry's name; empty = same as path
    int32_t txKey = 0;               // toModule ring key; 0 = pick a free one
    int32_t rxKey = 0;               // fromModule ring key; 0 = pick a free one
    int32_t txSegment = 4096;        // ring segment sizes in bytes, header included
    int32_t rxSegment = 4096;
    int32_t txAnnounced = -1; // `size` written into the table entry; -1 = the segment size
    int32_t rxAnnounced = -1;
    int32_t state = 0; // device-table state word
    // Records as raw bytes; a code that is missing gets the device defaults
    // (beep 0/0/200/1000, mouse 0, hold 1/3, click 1/20/1500, linz corners
    // 102/1945 with an empty grid, rect all 0, edge 100 x4 enable 0, cal 0).
    std::map<uint8_t, Bytes> records;
    // EEPROM words; empty = a default image whose checksum (word 63) is valid.
    std::vector<uint16_t> eeprom;
    uint8_t screenNo = 0;
    uint8_t xinerama = 0;
};

struct Profile
{
    int32_t major = 1;
    int32_t minor = 5;
    int32_t count = -1; // the table's count word; -1 = devices.size()
    std::vector<DeviceProfile> devices;
    bool createTable = true; // false: make no device table at all
};

// A frame the utility wrote toward the module, header and length byte included.
struct ReceivedFrame
{
    std::chrono::steady_clock::time_point at;
    Bytes bytes;
    uint8_t cls() const { return bytes.size() > 2 ? bytes[2] : 0; }
    uint8_t code() const { return bytes.size() > 3 ? bytes[3] : 0; }
};

// Faults are kept per device in a queue; each request frame is matched against
// the queue in order and consumes one use of the first fault that matches.
struct Fault
{
    enum Kind
    {
        Silent, // no reply, and the request is not acted on (a set stores nothing)
        Delay,  // the reply leaves `delay` after the request arrived
        Short,  // the reply carries only `payloadBytes` payload bytes (class and code included)
    };
    Kind kind = Silent;
    int requestClass = -1; // -1 = any class
    int requestCode = -1;  // -1 = any code (for EEPROM requests the code is the word address)
    Millis delay{0};
    int payloadBytes = 2;
    int uses = -1; // how many requests it affects; -1 = every one
};

// Screen pixels to controller units, the panel as it is mounted over the
// screen: X runs from `left` at pixel column 0 to `right` at column `width`,
// Y from `bottom` at the bottom edge to `top` at the top edge (the controller
// counts upward). The default is an ideal panel in 2048ths of the screen.
// A panel that is not linear bows: halfway across the screen X reads `bowX`
// units more than a linear panel would (and halfway up Y reads `bowY` more),
// along a parabola that is 0 at both edges.
struct ScreenTransform
{
    int width = 1280;
    int height = 1024;
    int left = 0;
    int right = 2048;
    int bottom = 0;
    int top = 2048;
    int bowX = 0;
    int bowY = 0;

    struct Units
    {
        int x;
        int y;
    };
    Units toUnits(int px, int py) const; // pixels outside the screen count as its edge
};

enum class Ring
{
    ToModule,
    FromModule
};

class Simulator
{
public:
    explicit Simulator(Profile profile);
    ~Simulator(); // stops serving and removes every segment it created
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    bool ok() const;           // every segment of the profile was created and attached
    std::string error() const; // why ok() is false; empty otherwise
    int deviceCount() const;
    int32_t ringKey(int dev, Ring ring) const; // the key written into the table
    std::chrono::steady_clock::time_point started() const;

    // Device table, raw: for tests that feed the utility a bad table.
    void writeTable(size_t offset, const Bytes& bytes);
    void setCount(int32_t count);
    void setState(int dev, int32_t state);
    int32_t state(int dev) const; // the table's state word; 1 (absent) without a table
    // Ring header fields as the utility will read them.
    void setRingHeader(int dev, Ring ring, int32_t head, int32_t tail, int32_t size);

    // What the module holds for a device.
    Bytes record(int dev, uint8_t code) const;
    void setRecord(int dev, uint8_t code, Bytes bytes);
    uint64_t branch(int dev) const; // last report-format value received
    std::vector<uint16_t> eeprom(int dev) const;
    void setEepromWord(int dev, int address, uint16_t value);
    int syncCount(int dev) const;

    // Toward the utility. What does not fit in the ring waits in the
    // simulator and follows in order as the utility reads; nothing is dropped.
    void sendNotification(int dev, bool attached); // also updates the table's state word
    void sendRaw(int dev, const Bytes& bytes);
    // Touch reports. A controller whose table state word is not 0 (unplugged,
    // or absent from the start) is not there to touch: these send nothing for
    // it and return false, as they do for a device that does not exist.
    bool sendPoint(int dev, uint8_t status, int x, int y); // 14-bit X and Y
    // Touches in controller units (map screen pixels with ScreenTransform):
    // `reports` pen-down reports at one point, a stroke of `steps` + 1
    // points, and one pen-up report where the pen last was.
    bool touch(int dev, int x, int y, int reports = 1);
    bool stroke(int dev, int x1, int y1, int x2, int y2, int steps);
    bool lift(int dev);

    // Touch reports sent toward the utility since the start, those still
    // waiting for room in the ring included: by the status's pen bit.
    struct ReportCounts
    {
        uint64_t down = 0;
        uint64_t up = 0;
    };
    ReportCounts reports(int dev) const;

    // Frames received from the utility, oldest first.
    std::vector<ReceivedFrame> frames(int dev) const;
    void clearFrames(int dev);
    // Waits until at least `n` frames have been received from `dev`.
    bool waitForFrames(int dev, size_t n, Millis timeout) const;

    // An unplugged controller answers no EEPROM request either (the module's
    // own requests it still answers); faults are not consulted for those.
    void addFault(int dev, Fault fault);
    void clearFaults(int dev); // failing EEPROM words and unsent late replies included
    void failEepromWord(int dev, int address); // reads and writes of it get no reply

    struct State;

private:
    std::unique_ptr<State> state_;
};

// Record builders, little-endian as the records travel.
Bytes beepRecord(int64_t source, int64_t when, int64_t duration, int64_t frequency);
Bytes mouseRecord(int64_t mode);
Bytes holdRecord(int16_t enable, int32_t range);
Bytes clickRecord(int16_t enable, int32_t range, int32_t time);
Bytes edgeRecord(int64_t left, int64_t right, int64_t bottom, int64_t top, int16_t enable);
Bytes rectRecord(int64_t mode, int32_t left, int32_t right, int32_t top, int32_t bottom);
Bytes calRecord(const std::array<int16_t, 8>& corners); // x0 y0 .. x3 y3
Bytes linzRecord(const std::array<int16_t, 8>& corners, const std::array<int16_t, 50>& grid);
Bytes defaultRecord(uint8_t code);
// The EEPROM's checksum word: 0x55 plus words 0 to 62, modulo 65536.
uint16_t eepromChecksum(std::span<const uint16_t, kEepromWords> words);
// Parses "0A 02 00 34" (spaces optional) into bytes.
Bytes hex(const std::string& text);
// The same, but says whether the text was hex at all (an odd digit count is not).
bool parseHex(const std::string& text, Bytes& out);
std::string toHex(const Bytes& bytes);

} // namespace zpsim
