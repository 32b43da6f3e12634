#pragma once

// The program's start: the record that keeps a second copy of the program
// from starting, the translations, the splash screen and the main dialog run
// modally.

#include <cstdint>

class QTranslator;

constexpr int INSTANCE_KEY = 1234;
constexpr int INSTANCE_SIZE = 8;
// Non-zero, so that a freshly created (all-zero) segment never reads as the
// record of process 0, whose liveness test would address our process group.
constexpr uint32_t INSTANCE_CHECK_OFFSET = 0x2A5C1E37;

struct tagInstanceInfo
{
    int32_t pid;
    int32_t check; // pid + INSTANCE_CHECK_OFFSET, modulo 2^32
};
static_assert(sizeof(tagInstanceInfo) == INSTANCE_SIZE);

// The program: single-instance guard, resources, translation, splash screen,
// then the dialog run modally. Its result is the exit status.
int ZentapadMain(int argc, char** argv);

// Loads and installs the program's catalogue in the variant the locale
// chooses, and the toolkit's own catalogue in the same language. Both
// translators must outlive the application's use of them.
void InstallTranslations(QTranslator* own, QTranslator* toolkit);
