/*
 * Turns scenario text into a Scenario and puts onto a running Simulator what the profile cannot
 * carry. The text goes line by line through a Reader, which remembers the current section and
 * passes each key to that section's handler. The first bad line ends the reading, and its message
 * gains the line number and then the path on the way out. The Simulator is built from the profile
 * before applyScenario runs, and a device's position in the file is its number in both steps.
 */
#include "scenario.h"

#include <fstream>
#include <limits>
#include <sstream>

#include "text.h"

namespace zpsim::app {

namespace {

// Kept in 64 bits, so that parsed values are compared before they are narrowed.
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// Reads one line at a time into a Scenario it does not own, which must outlive it. Two things
// carry over between lines: the current section and the last device added, which receives the keys
// that follow.
class Reader
{
public:
    explicit Reader(Scenario& out) : out_(out) {}
    bool line(const std::string& raw, std::string& error);

private:
    bool section(const std::string& name, std::string& error);
    bool moduleKey(const std::string& key, const std::string& value, std::string& error);
    bool deviceKey(const std::string& key, const std::string& value, std::string& error);
    bool deviceNumber(const std::string& key, const std::string& value, std::string& error);
    bool record(uint8_t code, const std::string& value, std::string& error);
    bool eepromWord(const std::string& key, const std::string& value, std::string& error);

    enum class Section
    {
        None,
        Module,
        Device
    };
    Section section_ = Section::None;
    Scenario& out_;

    // Valid only once a [device] header has been read, since back() needs a non-empty vector.
    // deviceKey() and its helpers are reached only in that section.
    DeviceProfile& device() { return out_.profile.devices.back(); }
    DeviceExtras& extras() { return out_.extras.back(); }
};

bool Reader::line(const std::string& raw, std::string& error)
{
    // A '#' starts a comment anywhere, also inside a value. Without one, find gives npos and
    // substr keeps the whole line.
    const std::string text = trim(raw.substr(0, raw.find('#')));
    if (text.empty()) {
        return true;
    }
    if (text.front() == '[') {
        // A lone "[" fails here as well, so the substr below has at least two characters to work
        // with.
        if (text.back() != ']') {
            error = "section header without ']'";
            return false;
        }
        return section(trim(text.substr(1, text.size() - 2)), error);
    }
    // The first '=' splits the line and later ones stay in the value: "path = a=b" gives the key
    // "path" and the value "a=b".
    const size_t eq = text.find('=');
    if (eq == std::string::npos) {
        error = "expected 'key = value'";
        return false;
    }
    const std::string key = trim(text.substr(0, eq));
    const std::string value = trim(text.substr(eq + 1));
    switch (section_) {
    case Section::Module:
        return moduleKey(key, value, error);
    case Section::Device:
        return deviceKey(key, value, error);
    case Section::None:
        break;
    }
    error = "'" + key + "' outside a [module] or [device] section";
    return false;
}

bool Reader::section(const std::string& name, std::string& error)
{
    // A repeated [module] goes on with the same fields, while each [device] header starts a new
    // device.
    if (name == "module") {
        section_ = Section::Module;
        return true;
    }
    if (name != "device") {
        error = "unknown section [" + name + "] (module or device)";
        return false;
    }
    if (out_.profile.devices.size() == static_cast<size_t>(kMaxDevices)) {
        error = "the device table has room for 10 devices";
        return false;
    }
    section_ = Section::Device;
    // The two lists grow together; applyScenario relies on the same index meaning the same device
    // in both.
    out_.profile.devices.emplace_back();
    out_.extras.emplace_back();
    return true;
}

bool Reader::moduleKey(const std::string& key, const std::string& value, std::string& error)
{
    // Read before the key is known, because all three entries take a 32-bit number. If n is empty
    // no branch matches, so a bad number and an unknown key end in the same message.
    const auto n = numberIn(value, std::numeric_limits<int32_t>::min(), kInt32Max);
    if (key == "major" && n) {
        out_.profile.major = static_cast<int32_t>(*n);
    } else if (key == "minor" && n) {
        out_.profile.minor = static_cast<int32_t>(*n);
    } else if (key == "count" && n) {
        out_.profile.count = static_cast<int32_t>(*n);
    } else {
        error = "bad module entry '" + key + " = " + value + "' (major, minor or count: a number)";
        return false;
    }
    return true;
}

// The tests run from special to general, and whatever none of them claims falls through to
// deviceNumber(), which also reports unknown keys.
bool Reader::deviceKey(const std::string& key, const std::string& value, std::string& error)
{
    if (key == "path" || key == "from-path") {
        (key == "path" ? device().path : device().fromPath) = value;
        return true;
    }
    // The two words are shorthand for 0 and 1. Any other state falls through to deviceNumber(), so
    // "state = 3" is stored as 3.
    if (key == "state" && (value == "attached" || value == "absent")) {
        device().state = value == "attached" ? 0 : 1;
        return true;
    }
    if (key == "fault") {
        FaultEntry entry;
        if (!parseFault(words(value), entry, error)) {
            return false;
        }
        // Fault lines add up and keep their order; most other entries replace an earlier value.
        extras().faults.push_back(entry);
        return true;
    }
    if (key.starts_with("eeprom.")) {
        return eepromWord(key, value, error);
    }
    // recordCode() also takes codes in hex, but a key here has to be a name. A key that reads as a
    // hex number is passed on and refused as unknown.
    if (const auto code = recordCode(key); code && !hexNumber(key)) {
        return record(*code, value, error);
    }
    return deviceNumber(key, value, error);
}

bool Reader::deviceNumber(const std::string& key, const std::string& value, std::string& error)
{
    // Maps each key to the member it sets, so one range check and one assignment serve all of
    // them. A new 32-bit entry needs only a row here.
    static const std::map<std::string, int32_t DeviceProfile::*> fields{
        {"state", &DeviceProfile::state},          {"tx-key", &DeviceProfile::txKey},
        {"rx-key", &DeviceProfile::rxKey},         {"tx-segment", &DeviceProfile::txSegment},
        {"rx-segment", &DeviceProfile::rxSegment}, {"tx-size", &DeviceProfile::txAnnounced},
        {"rx-size", &DeviceProfile::rxAnnounced},
    };
    const auto n = number(value);
    if (const auto it = fields.find(key); it != fields.end()) {
        if (!n || *n < std::numeric_limits<int32_t>::min() || *n > kInt32Max) {
            error = key + " needs a 32-bit number";
            return false;
        }
        device().*(it->second) = static_cast<int32_t>(*n);
        return true;
    }
    if ((key == "screen" || key == "xinerama") && n && *n >= 0 && *n <= 255) {
        (key == "screen" ? device().screenNo : device().xinerama) = static_cast<uint8_t>(*n);
        return true;
    }
    error = key == "screen" || key == "xinerama" ? key + " needs a number from 0 to 255"
                                                 : "unknown device entry '" + key + "'";
    return false;
}

bool Reader::record(uint8_t code, const std::string& value, std::string& error)
{
    Bytes bytes;
    // The length must match exactly: "cal" takes 16 bytes, neither 15 nor 17.
    if (!parseHex(value, bytes) || bytes.size() != recordSize(code)) {
        error = std::string(recordName(code)) + " needs " + std::to_string(recordSize(code)) +
                " bytes in hex";
        return false;
    }
    device().records[code] = bytes;
    return true;
}

bool Reader::eepromWord(const std::string& key, const std::string& value, std::string& error)
{
    // Skips the seven characters of "eeprom.". The address is decimal unless it has 0x, but the
    // word is hex either way: "eeprom.10 = 10" puts 0x0010, which is 16, at address 10.
    const auto address = numberIn(key.substr(7), 0, kEepromWords - 1);
    const auto word = hexNumber(value);
    if (!address || !word || *word < 0 || *word > 0xFFFF) {
        error = "usage: eeprom.ADDR = HHHH (ADDR 0 to 63, a 16-bit word in hex)";
        return false;
    }
    extras().eepromWords[static_cast<int>(*address)] = static_cast<uint16_t>(*word);
    return true;
}

} // namespace

bool parseScenario(const std::string& text, Scenario& out, std::string& error)
{
    // Filled apart and moved out at the end, so a failed parse leaves the caller's Scenario as it
    // was.
    Scenario scenario;
    Reader reader(scenario);
    std::istringstream in(text);
    std::string raw;
    for (int number = 1; std::getline(in, raw); ++number) {
        if (!reader.line(raw, error)) {
            error = "line " + std::to_string(number) + ": " + error;
            return false;
        }
    }
    out = std::move(scenario);
    return true;
}

bool loadScenario(const std::string& path, Scenario& out, std::string& error)
{
    std::ifstream file(path);
    if (!file) {
        error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (!parseScenario(text.str(), out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// The Simulator must have been built from this scenario's profile, so that the device numbers
// agree.
void applyScenario(Simulator& sim, const Scenario& scenario)
{
    for (size_t dev = 0; dev < scenario.extras.size(); ++dev) {
        const DeviceExtras& extras = scenario.extras[dev];
        const int d = static_cast<int>(dev);
        for (const auto& [address, word] : extras.eepromWords) {
            sim.setEepromWord(d, address, word);
        }
        // The last word holds the checksum. It is worked out after the loop, from the image that
        // already has the new words. It is left alone when the scenario sets that word itself,
        // which allows a wrong checksum on purpose, or changes no word at all.
        if (!extras.eepromWords.empty() && !extras.eepromWords.contains(kEepromWords - 1)) {
            const std::vector<uint16_t> image = sim.eeprom(d);
            sim.setEepromWord(d, kEepromWords - 1,
                              eepromChecksum(std::span<const uint16_t, kEepromWords>(
                                  image.data(), kEepromWords)));
        }
        // Faults come last, when the EEPROM image is complete, and in the order they were written.
        for (const FaultEntry& entry : extras.faults) {
            applyFault(sim, d, entry);
        }
    }
}

} // namespace zpsim::app
