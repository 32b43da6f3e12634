#pragma once

// How long a program takes to put up its window: from its start until a
// top-level window with a given title is mapped on the X display.

#include <string>
#include <vector>

struct WindowTiming
{
    bool ok = false;
    double ms = 0;     // start to mapped window with the title
    std::string error; // why not, when !ok
};

// Starts `argv` (the program's path first) on the display of $DISPLAY, waits
// up to `timeoutMs` for its window titled `title`, then asks that window to
// close as a window manager would and waits for the program to end.
WindowTiming TimeWindow(const std::vector<std::string>& argv, const std::string& title,
                        double timeoutMs);

// Empty when an X display can be opened, else why not.
std::string NoDisplayReason();
