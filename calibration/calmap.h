#pragma once

// The base of the full-screen calibration screens. A screen borrows a
// device's port for one run: it covers the part of the screen that the panel
// maps to with a borderless window of its own X connection, asks the module
// for its report format, samples or draws the touch reports on the port's
// receive thread, and, for the calibration screens, ticks once a second on a
// timer thread of its own (blinking target, time bar, 30 s time-out).
//
// Threads: the GUI thread runs Run() with the X event loop; the receive
// thread runs the point callback with the port's mutex held; the timer
// thread posts events. The X library's own thread support serialises the
// connection, so it must be switched on (XInitThreads) before the process
// opens its first connection. Whole redraws are serialised by `drawLock`.
// No thread takes the port's mutex while it is inside the X library.
//
// This header does not include Xlib's: its macros (KeyPress, None, Bool...)
// clash with the dialog's toolkit, which includes the screens.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "area.h"
#include "port.h"
#include "records.h"
#include "types.h"

class CBeep;
class CHook;

typedef struct _XDisplay Display;
typedef struct _XGC* GC;

constexpr int QUIT_KEYCODE = 81;
constexpr int TIMER_TICK_MS = 1000;
constexpr int IDLE_TIMEOUT_SECONDS = 30;
constexpr int TIMER_STOP_POLLS = 100;
constexpr int TIMER_STOP_POLL_MS = 10;
// KeyPress, KeyRelease, ButtonPress, PointerMotion, ButtonMotion, Exposure.
constexpr long CALMAP_EVENT_MASK = 0xA047;

// A touch report as the point callbacks get it: the pen is down while bit 0
// of the status is set; the packed point holds X in bits 16-31 and Y in bits
// 0-15, each a signed 16-bit value.
constexpr int PEN_DOWN = 0x01;
inline int ReportX(unsigned long xy)
{
    return static_cast<int16_t>((xy >> 16) & 0xFFFF);
}
inline int ReportY(unsigned long xy)
{
    return static_cast<int16_t>(xy & 0xFFFF);
}

constexpr int SAMPLES_TO_SKIP = 25;
constexpr int SAMPLES_PER_POINT = 50;
// `progress` counts a touch's pen-down reports up to this, then shows a taken target.
constexpr int PROGRESS_LAST_REPORT = SAMPLES_TO_SKIP + SAMPLES_PER_POINT;
constexpr int PROGRESS_TAKEN = PROGRESS_LAST_REPORT + 1;

// Indices into ColorName and CalMap::pixels.
enum CalColor
{
    COLOR_BLACK,
    COLOR_WHITE,
    COLOR_RED,
    COLOR_YELLOW,
    COLOR_GREEN,
    COLOR_BLUE,
    COLOR_BACKGROUND,
    COLOR_COUNT
};
extern const char* const ColorName[COLOR_COUNT];

class CalMap
{
public:
    CalMap(CPort* port, const char* displayName);
    virtual ~CalMap();
    CalMap(const CalMap&) = delete;
    CalMap& operator=(const CalMap&) = delete;

    virtual void Run();
    // The whole run; 0 without a port, else 1 once the connection is closed.
    virtual int DoCalibration(PointCallback callback);
    virtual void SetReportFormat();
    virtual void EventMessageLoop();
    // Redraws everything; the screens end theirs with this flush. Call it
    // through Redraw(), which keeps two threads from drawing at once.
    virtual void OnDraw();
    virtual void CalCalInfo();
    // The sync request; the screens end their write-back with it.
    virtual void UpdateDriverCalInfo();
    virtual void OnPoint();
    virtual void SaveCurrentInput(int x, int y);

    // Steps of the run.
    int CreatWindow(); // 1, or 0 when the display cannot be opened
    unsigned long CreateEmptyCursor();
    void LoadFont();
    void CreateGC();
    void SetFont();
    void AllocateColor();
    void RegisterPointHook(PointCallback callback);
    void UnRegsterPointHook();
    void EnableBranchPoint();
    void DisableBranchPoint();
    void UnLoadFont();
    void DestroyWindow(); // ends the timer thread before it closes the connection

    // Geometry, on the GUI thread.
    void GetScreenInfo();
    void CalcRect();
    int ScaleSize(); // target radius in pixels: 24, 12, 10 or 7

    // Posted to the screen's own window, and flushed; nothing without a connection.
    void SendQuitEvent();
    void SendExposeEvent();

    int StartTimerThread();
    // 1 when the thread reported its end within the polls. In every case the
    // thread has ended when this returns.
    int StopTimerThread();

    // Drawing, in window pixels; nothing without a connection.
    void DrawCross(int x, int y, int r, unsigned long pixel, int width);
    void DrawProgress(int x, int y, int r, unsigned long pixel, int n);
    void UpdateTimer(int w, int h);

    // OnDraw under `drawLock`: for the event loop and the point callback.
    void Redraw();

    const char* displayName;
    CPort* port;
    Display* display = nullptr;
    GC gc = nullptr;
    void* font = nullptr; // the loaded XFontStruct
    unsigned long window = 0;
    unsigned long rootWindow = 0;
    // The window rectangle: root-window pixels from CalcRect, the window's
    // own (left and top 0) once the window exists.
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
    CHook* pointHook = nullptr;
    unsigned long pixels[COLOR_COUNT] = {};
    int32_t screenNumber = 0;
    // Sampling state, moved by the point callback on the receive thread
    // (sampling.h).
    int64_t sumX = 0;
    int64_t sumY = 0;
    int32_t pointCount = 4;
    std::atomic<int32_t> currentPoint{0};
    int32_t skipping = 1;
    int32_t sampleCount = 0;
    int32_t samplesPerPoint = SAMPLES_PER_POINT;
    int32_t skipLeft = SAMPLES_TO_SKIP;
    std::atomic<int32_t> Finished{0};  // every target was taken; Escape clears it
    std::atomic<int32_t> LoopEnded{0}; // the event loop has ended
    // The module took every record of the write-back. 0 when none ran.
    std::atomic<int32_t> Applied{0};
    // The result reached the controller: every EEPROM read and write of the
    // write-back succeeded. 0 when no write-back ran.
    std::atomic<int32_t> Stored{0};
    // Every target was taken, but the corners give no mapping (two of them
    // coincide, or three lie on one line): nothing went to the module or the
    // controller.
    std::atomic<int32_t> Collapsed{0};
    tagrectinfo rectInfo{};
    CBeep* beep;
    std::atomic<BOOL> windowOpen{0};
    std::thread timerThread;
    std::atomic<BOOL> timerRunning{0};
    std::atomic<BOOL> timerStop{0};
    std::atomic<BOOL> timerExited{1};
    std::atomic<int32_t> idleSeconds{0};
    // Seconds since the last touch report while the pen is down; the point
    // callback sets it to 0 on every report.
    std::atomic<int32_t> silentSeconds{0};
    std::atomic<BOOL> quitSent{0};
    std::atomic<BOOL> touching{0};
    std::atomic<int32_t> progress{0};
    BOOL xineramaBound = 0;
    int32_t xineramaX = 0;
    int32_t xineramaY = 0;
    int32_t xineramaWidth = 0;
    int32_t xineramaHeight = 0;

    std::mutex drawLock;
    bool escaped = false; // Escape ended the loop; on the GUI thread only
};

void TimerThreadRoutine(void* screen);
