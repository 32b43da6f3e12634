/*
 * Builds the simulator's state as one line of JSON by joining strings. dumpJson writes the version
 * and walks the devices, and deviceJson adds the details of each, taking the path from the
 * scenario's profile and the changing values from the simulator. Text goes through quoted, which
 * escapes line breaks, so the result fits a one-line answer.
 */
#include "console.h"

#include <cstdio>

#include "text.h"

namespace zpsim::app {

namespace {

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        // The cast matters where char is signed: byte 0xC3 would otherwise widen to a negative
        // number and need more than four hex digits.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string milliseconds(std::chrono::steady_clock::duration d)
{
    // Whole microseconds are counted first, which gives the three decimals: 1234 of them print as
    // 1.234.
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(d).count();
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(us) / 1000.0);
    return text;
}

std::string deviceJson(const Simulator& sim, const Scenario& scenario, int dev)
{
    const DeviceProfile& profile = scenario.profile.devices[static_cast<size_t>(dev)];
    std::string out = "{\"index\":" + std::to_string(dev) + ",\"path\":" + quoted(profile.path) +
                      ",\"state\":" + std::to_string(sim.state(dev)) + ",\"records\":{";
    for (size_t i = 0; i < std::size(kRecordCodes); ++i) {
        const uint8_t code = kRecordCodes[i];
        out +=
            (i ? "," : "") + quoted(recordName(code)) + ":" + quoted(toHex(sim.record(dev, code)));
    }
    out += "},\"eeprom\":[";
    const std::vector<uint16_t> words = sim.eeprom(dev);
    for (size_t i = 0; i < words.size(); ++i) {
        out += (i ? "," : "") + std::to_string(words[i]);
    }
    char branch[24];
    // Goes out as a hex string because many JSON readers hold numbers as doubles, exact only up to
    // 2^53. The buffer has room for "0x", 16 digits and the NUL.
    std::snprintf(branch, sizeof branch, "0x%llX",
                  static_cast<unsigned long long>(sim.branch(dev)));
    const Simulator::ReportCounts reports = sim.reports(dev);
    out += "],\"branch\":" + quoted(branch) + ",\"sync\":" + std::to_string(sim.syncCount(dev)) +
           ",\"reports_down\":" + std::to_string(reports.down) +
           ",\"reports_up\":" + std::to_string(reports.up) + ",\"frames\":[";
    const auto frames = sim.frames(dev);
    for (size_t i = 0; i < frames.size(); ++i) {
        // The std::string wrapper is needed because two plain literals cannot be joined with +.
        out += std::string(i ? "," : "") + "{\"ms\":" + milliseconds(frames[i].at - sim.started()) +
               ",\"hex\":" + quoted(toHex(frames[i].bytes)) + "}";
    }
    return out + "]}";
}

} // namespace

std::string dumpJson(const Simulator& sim, const Scenario& scenario)
{
    std::string out = "{\"major\":" + std::to_string(scenario.profile.major) +
                      ",\"minor\":" + std::to_string(scenario.profile.minor) + ",\"devices\":[";
    for (int dev = 0; dev < sim.deviceCount(); ++dev) {
        out += (dev ? "," : "") + deviceJson(sim, scenario, dev);
    }
    return out + "]}";
}

} // namespace zpsim::app
