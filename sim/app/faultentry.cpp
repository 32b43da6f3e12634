/*
 * Parses the words that describe a fault into a FaultEntry and carries such an entry out on a
 * simulator. parseFault picks a parser by the first word; that parser checks the arguments, fills
 * the fields its kind uses and records the kind in what. applyFault later switches on what to
 * choose the simulator call. Parsing touches no simulator, so an entry can be checked completely
 * before it has any effect.
 */
#include "faultentry.h"

#include <limits>

#include "text.h"

namespace zpsim::app {

namespace {

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// class=, code= and uses= after a reply fault's own argument.
bool parseFilters(const std::vector<std::string>& words, size_t from, Fault& fault,
                  std::string& error)
{
    for (size_t i = from; i < words.size(); ++i) {
        const std::string& w = words[i];
        const size_t eq = w.find('=');
        const std::string key = w.substr(0, eq);
        // Without an equals sign eq is npos and the whole word becomes the key. The test is needed
        // because npos + 1 wraps to 0, which would make the value the whole word as well.
        const std::string value = eq == std::string::npos ? "" : w.substr(eq + 1);
        const auto byte = hexNumber(value);
        if ((key == "class" || key == "code") && byte && *byte >= 0 && *byte <= 0xFF) {
            (key == "class" ? fault.requestClass : fault.requestCode) = static_cast<int>(*byte);
        } else if (const auto uses = numberIn(value, -1, kInt32Max); key == "uses" && uses) {
            fault.uses = static_cast<int>(*uses);
        } else {
            // Options accepted before the bad one stay in fault, so a caller must not use the
            // entry after false.
            error = "bad fault option '" + w + "' (class=HH, code=HH or uses=N)";
            return false;
        }
    }
    return true;
}

// Called for silent, delay and short alone, so once silent is ruled out, whatever is not short is
// a delay.
bool parseReplyFault(const std::vector<std::string>& words, FaultEntry& out, std::string& error)
{
    const std::string& kind = words[0];
    Fault& fault = out.fault;
    size_t options = 1;
    if (kind == "silent") {
        fault.kind = Fault::Silent;
    } else {
        const auto arg = words.size() > 1 ? numberIn(words[1], 0, 3600000) : std::nullopt;
        // Both kinds share one number parse, but short has the tighter limit: "short 300" passes
        // the parse and is refused here.
        if (!arg || (kind == "short" && *arg > 255)) {
            error = kind == "delay" ? "delay needs milliseconds (0 to 3600000)"
                                    : "short needs a payload byte count (0 to 255)";
            return false;
        }
        fault.kind = kind == "delay" ? Fault::Delay : Fault::Short;
        fault.delay = Millis(kind == "delay" ? *arg : 0);
        fault.payloadBytes = kind == "short" ? static_cast<int>(*arg) : 2;
        // The index of the first option word: 1 in "silent class=10", 2 in "delay 200 class=10".
        options = 2;
    }
    out.what = FaultEntry::Reply;
    return parseFilters(words, options, fault, error);
}

bool parseRingFault(const std::vector<std::string>& words, FaultEntry& out, std::string& error)
{
    if (words.size() != 5 || (words[1] != "to" && words[1] != "from")) {
        error = "usage: ring to|from HEAD TAIL SIZE";
        return false;
    }
    // The values are checked for width alone, not against each other, so a negative tail or a head
    // beyond the size reaches the simulator as given.
    const auto head = numberIn(words[2], kInt32Min, kInt32Max);
    const auto tail = numberIn(words[3], kInt32Min, kInt32Max);
    const auto size = numberIn(words[4], kInt32Min, kInt32Max);
    if (!head || !tail || !size) {
        error = "ring header values must be 32-bit integers";
        return false;
    }
    out.what = FaultEntry::RingHeader;
    out.ring = words[1] == "to" ? Ring::ToModule : Ring::FromModule;
    out.head = static_cast<int32_t>(*head);
    out.tail = static_cast<int32_t>(*tail);
    out.size = static_cast<int32_t>(*size);
    return true;
}

} // namespace

bool parseFault(const std::vector<std::string>& words, FaultEntry& out, std::string& error)
{
    // Starting from a fresh entry keeps fields of an earlier parse from leaking into this one.
    out = FaultEntry{};
    if (words.empty()) {
        error = "missing fault kind (silent, delay, short, eeprom or ring)";
        return false;
    }
    const std::string& kind = words[0];
    if (kind == "silent" || kind == "delay" || kind == "short") {
        return parseReplyFault(words, out, error);
    }
    if (kind == "ring") {
        return parseRingFault(words, out, error);
    }
    if (kind == "eeprom") {
        const auto word =
            words.size() == 2 ? numberIn(words[1], 0, kEepromWords - 1) : std::nullopt;
        if (!word) {
            error = "usage: eeprom ADDR (0 to 63)";
            return false;
        }
        out.what = FaultEntry::FailingWord;
        out.word = static_cast<int>(*word);
        return true;
    }
    error = "unknown fault kind '" + kind + "' (silent, delay, short, eeprom or ring)";
    return false;
}

// Expects an entry that parseFault accepted and reads only the fields its kind filled in. dev is
// passed on unchecked; Console::fault validates it beforehand.
void applyFault(Simulator& sim, int dev, const FaultEntry& entry)
{
    switch (entry.what) {
    case FaultEntry::Reply:
        sim.addFault(dev, entry.fault);
        break;
    case FaultEntry::FailingWord:
        sim.failEepromWord(dev, entry.word);
        break;
    case FaultEntry::RingHeader:
        sim.setRingHeader(dev, entry.ring, entry.head, entry.tail, entry.size);
        break;
    }
}

} // namespace zpsim::app
