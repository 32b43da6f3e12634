"""The run command as a person uses it: started from another folder with a
scenario path relative to it, commands typed at its terminal reach the
simulator, and after OK it reports Zentapad's status and ends with 0."""

import os
import pty
import subprocess
import threading
import time

import zentapad_e2e as e2e

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "run.sh")


class Output:
    """Collects what the script prints, line by line, as it comes."""

    def __init__(self, stream):
        self.lines = []
        self.thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self.thread.start()

    def _read(self, stream):
        for line in stream:
            self.lines.append(line.rstrip("\n"))

    def wait_for(self, text, timeout=e2e.DEFAULT_TIMEOUT):
        return e2e.wait_until(lambda: any(text in line for line in self.lines), timeout,
                              what="%r in the output %r" % (text, self.lines))


def test_relative_scenario_terminal_commands_and_status_after_ok():
    e2e.require_tools("xdotool")
    e2e.program("ZENTAPAD_BIN")
    e2e.program("ZENTAPAD_SIM_BIN")
    with e2e.Session() as s:
        os.mkdir(s.path("elsewhere"))
        with open(s.path("elsewhere/my.scn"), "w") as f:
            f.write("[device]\npath = /dev/ttyS3\n")
        terminal, their_end = pty.openpty()
        script = subprocess.Popen(["bash", SCRIPT, "my.scn"], cwd=s.path("elsewhere"),
                                  stdin=their_end, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True)
        s.procs.append(script)
        os.close(their_end)
        out = Output(script.stdout)

        out.wait_for("type simulator commands here")
        wid = e2e.wait_until(lambda: e2e.find_windows("^VorlenzTouch - /dev/ttyS3$"),
                             what="the dialog of the scenario's controller")[-1]
        os.write(terminal, b"unplug 0\n")
        out.wait_for("ok unplugged 0")
        os.write(terminal, b"plug 9\n")
        out.wait_for("error: no device '9'")

        time.sleep(0.5)
        e2e.Window(wid).click_button("OK")
        assert script.wait(e2e.DEFAULT_TIMEOUT) == 0, out.lines
        out.thread.join(5)
        assert "=== Zentapad ended with status 1 (OK)" in out.lines, out.lines
        os.close(terminal)


if __name__ == "__main__":
    e2e.main([test_relative_scenario_terminal_commands_and_status_after_ok])
