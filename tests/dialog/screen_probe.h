#pragma once

// Whether a calibration or linearization screen takes touches yet, seen from
// the X server. Kept apart from the tests that use it: Xlib's macros clash
// with the toolkit's.

// Waits up to `timeoutMs` until the default display shows a screen's white
// grid line at 102/2048 of its width on the screen's background (#40C0C0).
// The window is cleared to the background before its event loop runs, and
// the lines come only from the loop's redraws, which start after the point
// callback is registered. True once seen.
bool WaitForScreenDrawn(int timeoutMs);
