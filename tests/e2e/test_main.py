"""The program as a whole: one instance at a time, the dialog without a
module, and the exit status of each way out."""

import os
import subprocess

import zentapad_e2e as e2e


def start_without_module(s):
    """Starts Zentapad with no device table and waits for the no-controller box."""
    app = s.start_app()
    app.message_box("Message")
    return app


def close_no_controller_box(app):
    app.close_message_box("Message")
    return app.main_window()


def test_second_copy_exits_at_once_and_leaves_first_copys_record():
    e2e.remove_instance_record()
    with e2e.Session() as s:
        first = start_without_module(s)
        record = e2e.instance_record()
        assert record == (first.pid, e2e.instance_check(first.pid)), record

        second = s.start_app()
        assert second.wait_exit(5) == 0
        assert e2e.instance_record() == record

        close_no_controller_box(first).key("Escape")
        assert first.wait_exit() == 0
        assert e2e.instance_record() is None, "the segment outlived its owner"


def dead_pid():
    proc = subprocess.Popen(["true"])
    proc.wait()
    return proc.pid


def test_leftover_record_is_claimed():
    rows = [
        ("process gone", lambda: (dead_pid(), None)),
        ("check does not match", lambda: (os.getpid(), e2e.instance_check(os.getpid()) + 1)),
        ("all zero", lambda: (0, 0)),
        ("process group id with a valid check", lambda: (0, e2e.instance_check(0))),
    ]
    for name, record in rows:
        e2e.remove_instance_record()
        e2e.write_instance_record(*record())
        with e2e.Session() as s:
            app = start_without_module(s)
            claimed = e2e.instance_record()
            assert claimed == (app.pid, e2e.instance_check(app.pid)), (name, claimed)
            close_no_controller_box(app).key("Escape")
            assert app.wait_exit() == 0, name


def test_record_naming_the_starting_process_itself_is_claimed():
    # Only a leftover can name the process that is just starting.
    e2e.remove_instance_record()
    with e2e.Session() as s:
        app = s.start_app(before_exec=e2e.write_instance_record)
        app.message_box("Message")
        assert e2e.instance_record() == (app.pid, e2e.instance_check(app.pid))
        close_no_controller_box(app).key("Escape")
        assert app.wait_exit() == 0


def test_live_process_of_same_user_counts_as_running():
    e2e.remove_instance_record()
    with e2e.Session() as s:
        other = s.start_process(["sleep", "60"])
        e2e.write_instance_record(other.pid)
        app = s.start_app()
        assert app.wait_exit(10) == 0
        assert e2e.instance_record() == (other.pid, e2e.instance_check(other.pid))
    e2e.remove_instance_record()


def test_instance_segment_that_cannot_be_got_ends_with_status_1():
    e2e.remove_instance_record()
    e2e.write_instance_segment(bytes(4))  # smaller than the record: shmget refuses
    with e2e.Session() as s:
        app = s.start_app()
        assert app.wait_exit(5) == 1
    e2e.remove_instance_record()


def no_box_appears(app, seconds=1.5):
    # Checks that something does not happen, so it can only look for a while.
    return e2e.holds_for(lambda: not e2e.find_windows("^(Message|Warning!)$", app.pid), seconds)


def test_without_module_only_about_and_each_way_out():
    # (how the dialog is closed, exit status)
    rows = [("Escape", 0), ("Cancel", 0), ("OK", 1)]
    for way, status in rows:
        e2e.remove_instance_record()
        with e2e.Session() as s:
            app = start_without_module(s)
            win = close_no_controller_box(app)
            assert win.name() == "VorlenzTouch", win.name()
            win.click_button("Apply")  # disabled: nothing happens
            assert no_box_appears(app) and app.running()
            if way == "Escape":
                win.key("Escape")
            else:
                win.click_button(way)
            assert app.wait_exit() == status, way
            assert no_box_appears(app, 0)


def test_catalogue_variant_follows_the_locale_of_the_environment():
    # (locale, title of the no-controller box); the bare title stays as written.
    rows = [("zh_CN.UTF-8", "\u6d88\u606f"), ("zh_TW.UTF-8", "\u8a0a\u606f"),
            ("zh_HK.UTF-8", "Message"), ("de_DE.UTF-8", "Message")]
    for locale, title in rows:
        e2e.remove_instance_record()
        with e2e.Session() as s:
            app = s.start_app(env={"LC_ALL": locale, "LANG": locale, "LANGUAGE": ""})
            app.close_message_box(title)
            win = app.main_window()
            assert win.name() == "VorlenzTouch", (locale, win.name())
            win.key("Escape")
            assert app.wait_exit() == 0, locale


def splash_windows(app):
    return [w for w in map(e2e.Window, e2e.find_windows(".*", app.pid))
            if "_NET_WM_WINDOW_TYPE_SPLASH" in w.prop("_NET_WM_WINDOW_TYPE")]


def test_splash_shows_logo_while_dialog_is_built_and_windows_carry_it():
    logo_icon = "Icon (72 x 72)"
    e2e.remove_instance_record()
    with e2e.Session() as s:
        app = s.start_app()
        box = app.message_box("Message")  # shown while the dialog is built
        splash = splash_windows(app)
        assert len(splash) == 1, splash
        assert splash[0].geometry()[2:] == (72, 72), splash[0].geometry()
        assert logo_icon in box.prop("_NET_WM_ICON")
        win = close_no_controller_box(app)
        e2e.wait_until(lambda: not splash_windows(app), what="the splash screen to close")
        assert logo_icon in win.prop("_NET_WM_ICON")
        win.key("Escape")
        assert app.wait_exit() == 0


def test_exit_status_1_when_instance_segment_was_removed_meanwhile():
    e2e.remove_instance_record()
    with e2e.Session() as s:
        app = start_without_module(s)
        win = close_no_controller_box(app)
        assert e2e.remove_instance_record()
        win.key("Escape")
        assert app.wait_exit() == 1


if __name__ == "__main__":
    e2e.require_tools("xdotool", "xprop")
    e2e.main([
        test_second_copy_exits_at_once_and_leaves_first_copys_record,
        test_leftover_record_is_claimed,
        test_record_naming_the_starting_process_itself_is_claimed,
        test_live_process_of_same_user_counts_as_running,
        test_instance_segment_that_cannot_be_got_ends_with_status_1,
        test_without_module_only_about_and_each_way_out,
        test_catalogue_variant_follows_the_locale_of_the_environment,
        test_splash_shows_logo_while_dialog_is_built_and_windows_carry_it,
        test_exit_status_1_when_instance_segment_was_removed_meanwhile,
    ])
