"""The run command as a person uses it: started from another folder with a
scenario path relative to it, commands typed at its terminal reach the
simulator, and after OK it reports Zentapad's status and ends with 0; without
a display it saves every tab and every Tool screen in the middle of a run, or
only the About page when there is no controller, in any language."""

import os
import pty
import subprocess
import threading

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

        dialog = e2e.Window(wid)
        e2e.wait_until(dialog.takes_input, what="the dialog to take input")
        dialog.click_button("OK")
        assert script.wait(e2e.DEFAULT_TIMEOUT) == 0, out.lines
        out.thread.join(5)
        assert "=== Zentapad ended with status 1 (OK)" in out.lines, out.lines
        os.close(terminal)


def identify(path):
    """Width, height and the colour of the middle pixel of a PNG file."""
    out = subprocess.run(["convert", path, "-format", "%w %h %[pixel:p{640,512}]", "info:"],
                         capture_output=True, text=True, check=True).stdout.split()
    return int(out[0]), int(out[1]), out[2]


def run_without_display(s, args=(), env=None):
    """The run command without a display, its screenshots in s.path("shots"),
    with `env` over the test's environment (None removes a variable); the
    finished process."""
    e2e.require_tools("xdotool", "import", "convert", "Xvfb")
    full_env = dict(os.environ, ZENTAPAD_BIN=e2e.program("ZENTAPAD_BIN"),
                    ZENTAPAD_SIM_BIN=e2e.program("ZENTAPAD_SIM_BIN"),
                    ZENTAPAD_SCREENSHOTS=s.path("shots"), DISPLAY=None)
    full_env.update(env or {})
    full_env = {name: value for name, value in full_env.items() if value is not None}
    script = subprocess.run(["bash", SCRIPT, *args], cwd=s.dir, env=full_env,
                            stdin=subprocess.DEVNULL, capture_output=True, text=True,
                            timeout=240)
    assert script.returncode == 0, script.stdout + script.stderr
    return script


def test_without_display_every_tab_and_tool_screen_is_saved():
    with e2e.Session() as s:
        run_without_display(s)
        tabs = ["0-general", "1-setting", "2-tool", "3-display", "4-edge", "5-misc", "6-about"]
        screens = ["tool-4pts-cal", "tool-linearization", "tool-draw-test"]
        assert sorted(os.listdir(s.path("shots"))) == sorted(n + ".png" for n in tabs + screens)
        # The screens cover the whole private screen in their own background.
        for name in screens:
            width, height, middle = identify(s.path("shots/%s.png" % name))
            assert (width, height) == (1280, 1024), (name, width, height)
            assert middle != "srgb(0,0,0)", (name, middle)


def test_without_display_in_chinese_and_without_controller_the_about_page_is_saved():
    # The scenario has no controller, so the box comes, in Chinese. The
    # README's Simplified Chinese, whatever locale the caller's shell has.
    with e2e.Session() as s:
        script = run_without_display(s, [s.write_scenario("[module]\n")],
                                     {"LANGUAGE": "zh_CN", "LANG": "zh_CN.UTF-8", "LC_ALL": None,
                                      "LC_MESSAGES": None})
        assert '    box "消息" (no controller): only the About page' in script.stdout, \
            script.stdout
        assert os.listdir(s.path("shots")) == ["0-about.png"]


if __name__ == "__main__":
    e2e.main([test_relative_scenario_terminal_commands_and_status_after_ok,
              test_without_display_every_tab_and_tool_screen_is_saved,
              test_without_display_in_chinese_and_without_controller_the_about_page_is_saved])
