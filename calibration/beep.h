#pragma once

// The short tone that the calibration screens sound for every accepted
// target, on the console speaker. It does not follow the controller's own
// beep settings.

class CBeep
{
public:
    CBeep();
    ~CBeep();
    CBeep(const CBeep&) = delete;
    CBeep& operator=(const CBeep&) = delete;

    // Sounds `count` tones. 0 when the console cannot be opened, else the
    // result of closing it; nobody looks at it.
    int Play();

    int consoleFd;         // open only while Play runs; -1 otherwise
    int frequency;         // Hz
    int duration;          // ms of each tone
    int count;             // tones per Play
    int interval;          // ms of silence between two tones
    int intervalAfterLast; // non-zero: the silence also follows the last tone
};

namespace zentapad {

// The speaker's device, "/dev/console". Tests point it at a file of their
// own, where the tone request fails as it does on a machine without a
// speaker.
void SetConsoleDevice(const char* path);
const char* ConsoleDevice();

} // namespace zentapad
