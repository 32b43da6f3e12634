#pragma once

// X protocol errors on a screen's own connection must not end the program,
// which the X library's default handler would do. The handler is
// process-wide: it is installed while any screen connection is registered,
// passes errors of other connections on to the handler it replaced, and that
// handler is put back when the last screen connection is let go.

typedef struct _XDisplay Display;

namespace zentapad {

void IgnoreErrorsOn(Display* display);
// After the connection is closed; `display` is only compared, never used.
void StopIgnoringErrorsOn(Display* display);

} // namespace zentapad
