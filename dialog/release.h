#pragma once

// Release identification shown on the General and About pages. The earlier
// release build carries its own, older, year and version.

#ifndef ZENTAPAD_RELEASE_VERSION
#define ZENTAPAD_RELEASE_VERSION "1.0.0"
#endif

#ifdef ZENTAPAD_EARLIER_RELEASE
constexpr const char* ZENTAPAD_COPYRIGHT = "Copyright (C) 2024 Halvane Touchworks";
constexpr const char* ZENTAPAD_RELEASE = "0.9.0";
#else
constexpr const char* ZENTAPAD_COPYRIGHT = "Copyright (C) 2026 Halvane Touchworks";
constexpr const char* ZENTAPAD_RELEASE = ZENTAPAD_RELEASE_VERSION;
#endif
