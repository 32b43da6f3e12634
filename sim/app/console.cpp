/*
 * Turns one line of text into at most one action and one line of answer. execute splits the line
 * into words and picks a handler by the first; the handler checks the word count, the device and
 * the values before it calls the simulator. Pointer input takes a second path: the pointer command
 * chooses a device, and later samples become touches and lifts on it. The two paths share
 * pointerDevice_ and pointerDown_, which have to change together so that a pen put down is lifted
 * on the same device.
 */
#include "console.h"

#include <map>

#include "text.h"

namespace zpsim::app {

namespace {

constexpr int kMaxUnit = 0x3FFF;   // 14-bit coordinates
constexpr int kTouchReports = 100; // about a second of contact at the panel's report rate
constexpr int kStrokeSteps = 20;
// Limits both the reports of a touch and the steps of a stroke. The refusal texts in those two
// handlers spell the number out and must change with it.
constexpr int kMaxRepeat = 10000;

const char* const kHelp =
    "ok commands: plug N | unplug N | touch N X Y [reports] | stroke N X1 Y1 X2 Y2 [steps] | "
    "lift N | fault N silent|delay MS|short BYTES [class=HH] [code=HH] [uses=N] | "
    "fault N eeprom ADDR | fault N ring to|from HEAD TAIL SIZE | clear N | "
    "set-record N RECORD HEX | write-table OFFSET HEX | pointer on N | pointer off | dump | quit";

std::string error(const std::string& text)
{
    return "error: " + text;
}

// Writes out only when the text is a number from 0 to 16383; otherwise the caller's value stays as
// it was.
bool coordinate(const std::string& text, int& out)
{
    const auto v = numberIn(text, 0, kMaxUnit);
    if (v) {
        out = static_cast<int>(*v);
    }
    return v.has_value();
}

std::string unplugged(const std::string& dev)
{
    return "device " + dev + " is unplugged: it sends no touch reports";
}

// The rest of the line after the first `skip` words, for hex that may hold spaces.
std::string restAfterWords(const std::string& line, size_t skip)
{
    size_t i = 0;
    for (size_t w = 0; w < skip; ++w) {
        // Each turn skips the blanks before a word and then the word itself, so i ends on the
        // blank after it. For "set-record 0 cal 01 02" with skip 3, i stops right after "cal" and
        // " 01 02" is left for trim. A line that ends with the last skipped word gives an empty
        // string.
        i = line.find_first_not_of(" \t", i);
        i = line.find_first_of(" \t", i);
        if (i == std::string::npos) {
            return {};
        }
    }
    return trim(line.substr(i));
}

} // namespace

Console::Console(Simulator& sim, const Scenario& scenario, PointerOpener openPointer)
    : sim_(sim), scenario_(scenario), openPointer_(std::move(openPointer))
{
}

std::string Console::execute(const std::string& line)
{
    const Args a = words(line);
    if (a.empty()) {
        return error("empty command (try 'help')");
    }
    const std::string& cmd = a[0];
    if (cmd == "plug" || cmd == "unplug") {
        return plug(a, cmd == "plug");
    }
    if (cmd == "touch") {
        return touch(a);
    }
    if (cmd == "stroke") {
        return stroke(a);
    }
    if (cmd == "lift") {
        return lift(a);
    }
    if (cmd == "fault") {
        return fault(a);
    }
    if (cmd == "clear") {
        return clear(a);
    }
    if (cmd == "set-record") {
        return setRecord(a, line);
    }
    if (cmd == "write-table") {
        return writeTable(a);
    }
    if (cmd == "pointer") {
        return pointer(a);
    }
    // With extra words, dump and quit fall through to the unknown-command answer, so "quit now"
    // stops nothing.
    if (cmd == "dump" && a.size() == 1) {
        return dump();
    }
    if (cmd == "help") {
        return kHelp;
    }
    if (cmd == "quit" && a.size() == 1) {
        // Nothing ends here: the flag is what quitRequested reports, so the answer can still be
        // returned to the sender.
        quit_ = true;
        return "ok bye";
    }
    return error("unknown command '" + line + "' (try 'help')");
}

// Checks a device word for the handlers. dev is written only on success and err only on failure;
// with two devices, "2" is refused with "(devices 0 to 1)".
bool Console::device(const std::string& text, int& dev, std::string& err) const
{
    const auto n = numberIn(text, 0, sim_.deviceCount() - 1);
    if (!n) {
        err = "no device '" + text + "' (devices 0 to " + std::to_string(sim_.deviceCount() - 1) +
              ")";
        return false;
    }
    dev = static_cast<int>(*n);
    return true;
}

std::string Console::plug(const Args& a, bool attached)
{
    int dev = 0;
    std::string err;
    if (a.size() != 2) {
        return error("usage: " + a[0] + " N");
    }
    if (!device(a[1], dev, err)) {
        return error(err);
    }
    // The device's present state is not looked at, so two plug lines in a row make two calls.
    sim_.sendNotification(dev, attached);
    return attached ? "ok plugged " + a[1] : "ok unplugged " + a[1];
}

std::string Console::touch(const Args& a)
{
    int dev = 0;
    int x = 0;
    int y = 0;
    std::string err;
    if (a.size() < 4 || a.size() > 5) {
        return error("usage: touch N X Y [reports]");
    }
    if (!device(a[1], dev, err)) {
        return error(err);
    }
    if (!coordinate(a[2], x) || !coordinate(a[3], y)) {
        return error("X and Y are controller units, 0 to 16383");
    }
    // An omitted count becomes 100, while a given one outside the range leaves reports empty, so
    // the two cases stay apart.
    const auto reports =
        a.size() == 5 ? numberIn(a[4], 1, kMaxRepeat) : std::optional<int64_t>(kTouchReports);
    if (!reports) {
        return error("reports must be 1 to 10000");
    }
    if (!sim_.touch(dev, x, y, static_cast<int>(*reports))) {
        return error(unplugged(a[1]));
    }
    return "ok touch " + a[1] + " " + a[2] + " " + a[3];
}

std::string Console::stroke(const Args& a)
{
    int dev = 0;
    int p[4] = {};
    std::string err;
    if (a.size() < 6 || a.size() > 7) {
        return error("usage: stroke N X1 Y1 X2 Y2 [steps]");
    }
    if (!device(a[1], dev, err)) {
        return error(err);
    }
    // Words 2 to 5 land in p[0] to p[3] as X1, Y1, X2, Y2, the order in which stroke passes them
    // on.
    for (int i = 0; i < 4; ++i) {
        if (!coordinate(a[2 + i], p[i])) {
            return error("X and Y are controller units, 0 to 16383");
        }
    }
    const auto steps =
        a.size() == 7 ? numberIn(a[6], 1, kMaxRepeat) : std::optional<int64_t>(kStrokeSteps);
    if (!steps) {
        return error("steps must be 1 to 10000");
    }
    if (!sim_.stroke(dev, p[0], p[1], p[2], p[3], static_cast<int>(*steps))) {
        return error(unplugged(a[1]));
    }
    return "ok stroke " + a[1];
}

std::string Console::lift(const Args& a)
{
    int dev = 0;
    std::string err;
    if (a.size() != 2) {
        return error("usage: lift N");
    }
    if (!device(a[1], dev, err)) {
        return error(err);
    }
    sim_.lift(dev);
    return "ok lift " + a[1];
}

std::string Console::fault(const Args& a)
{
    int dev = 0;
    std::string err;
    if (a.size() < 3) {
        return error("usage: fault N KIND ... (try 'help')");
    }
    if (!device(a[1], dev, err)) {
        return error(err);
    }
    FaultEntry entry;
    // parseFault sees the words from the kind onwards: "fault 1 delay 200" hands it "delay 200".
    // The whole entry is parsed before any of it is applied, so a bad option at the end installs
    // no fault.
    if (!parseFault(Args(a.begin() + 2, a.end()), entry, err)) {
        return error(err);
    }
    applyFault(sim_, dev, entry);
    return "ok fault " + a[1] + " " + a[2];
}

std::string Console::clear(const Args& a)
{
    int dev = 0;
    std::string err;
    if (a.size() != 2) {
        return error("usage: clear N");
    }
    if (!device(a[1], dev, err)) {
        return error(err);
    }
    sim_.clearFaults(dev);
    return "ok clear " + a[1];
}

std::string Console::setRecord(const Args& a, const std::string& line)
{
    int dev = 0;
    std::string err;
    if (a.size() < 4) {
        return error("usage: set-record N RECORD HEX");
    }
    if (!device(a[1], dev, err)) {
        return error(err);
    }
    const auto code = recordCode(a[2]);
    if (!code) {
        return error("no record '" + a[2] +
                     "' (cal, linz, edge, click, hold, rect, mouse, beep or its reply code)");
    }
    Bytes bytes;
    // A record is replaced whole: too few or too many bytes are refused just like bad hex. The
    // value comes from the raw line, since a[3] would hold only its first group of digits.
    if (!parseHex(restAfterWords(line, 3), bytes) || bytes.size() != recordSize(*code)) {
        return error(std::string(recordName(*code)) + " needs " +
                     std::to_string(recordSize(*code)) + " bytes in hex");
    }
    sim_.setRecord(dev, *code, bytes);
    return "ok set-record " + a[1] + " " + recordName(*code);
}

std::string Console::writeTable(const Args& a)
{
    Bytes bytes;
    const auto offset = a.size() >= 3 ? numberIn(a[1], 0, kTableSize - 1) : std::nullopt;
    std::string text;
    // The words are joined without blanks, so "01 02" and "0102" give the same text.
    for (size_t i = 2; i < a.size(); ++i) {
        text += a[i];
    }
    // The offset must be tested first, because the last clause dereferences it. That clause keeps
    // the end of the write inside the table: with the 1492 bytes named in the message, offset 1490
    // leaves room for two bytes, and three are refused.
    if (!offset || !parseHex(text, bytes) || bytes.empty() ||
        bytes.size() > static_cast<size_t>(kTableSize - *offset)) {
        return error("usage: write-table OFFSET HEX (within the 1492-byte table)");
    }
    sim_.writeTable(static_cast<size_t>(*offset), bytes);
    return "ok write-table " + std::to_string(bytes.size());
}

std::string Console::pointer(const Args& a)
{
    if (a.size() == 2 && a[1] == "off") {
        // The release comes first because it lifts the pen on pointerDevice_, which must still
        // name the old device.
        releasePointer();
        pointerDevice_ = -1;
        return "ok pointer off";
    }
    int dev = 0;
    std::string err;
    if (a.size() != 3 || a[1] != "on") {
        return error("usage: pointer on N | pointer off");
    }
    if (!device(a[2], dev, err)) {
        return error(err);
    }
    // The opener runs before any state changes, so when it fails the device chosen earlier goes on
    // receiving samples.
    if (!openPointer_ || !openPointer_(err)) {
        return error(err.empty() ? "no X pointer in this build" : err);
    }
    // Choosing the same device again keeps a held pen down; a switch lifts it on the old device
    // before the index is overwritten.
    if (dev != pointerDevice_) {
        releasePointer();
    }
    pointerDevice_ = dev;
    return "ok pointer on " + a[2];
}

// A pen left down on a device the pointer no longer feeds would never come up.
void Console::releasePointer()
{
    if (pointerDown_) {
        sim_.lift(pointerDevice_);
    }
    pointerDown_ = false;
}

// An unplugged device takes none of these reports; the pen's state is kept
// all the same, so a plug while the button is held goes on with the touch.
void Console::pointerSample(const PointerSample& sample)
{
    if (pointerDevice_ < 0) {
        return;
    }
    const auto [x, y] = sample.at;
    // A press's report stands for this sample's while the button stays down.
    bool pressedLast = false;
    // Replaying the changes in order keeps a click that fits between two samples: Pressed then
    // Released gives one touch and one lift, and with sample.down false the code below adds
    // nothing.
    for (const ButtonChange change : sample.changes) {
        pressedLast = change == ButtonChange::Pressed;
        if (pressedLast) {
            sim_.touch(pointerDevice_, x, y);
        } else if (pointerDown_) {
            sim_.lift(pointerDevice_);
        }
        pointerDown_ = pressedLast;
    }
    // A held button with no changes touches again at each sample. If the last change was a press,
    // its touch already carried this position, so no second one is sent. The other branch lifts
    // the pen when the button is up but no release was listed.
    if (sample.down && !pressedLast) {
        sim_.touch(pointerDevice_, x, y);
    } else if (!sample.down && pointerDown_) {
        sim_.lift(pointerDevice_);
    }
    pointerDown_ = sample.down;
}

std::string Console::dump() const
{
    return "ok " + dumpJson(sim_, scenario_);
}

} // namespace zpsim::app
