#!/usr/bin/python3
"""Runs TAVROUpdate on an X display without a person: presses Start, waits
for the run's end state and reads the status line over the accessibility
bus (AT-SPI), which GTK offers for every widget; screenshots the idle and
the end state. Needs a session bus (dbus-run-session) and DISPLAY.

Usage: press_start.py PROGRAM SHOT_DIR
Starts PROGRAM in the current directory and environment. Prints the status
line; exits 0 when the run reached an end state, 1 otherwise.
"""
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

APPEAR_SECONDS = 30
RUN_SECONDS = 60
EXIT_SECONDS = 10
POLL_SECONDS = 0.2
# Time for GTK to paint what the accessibility bus already reports.
PAINT_SECONDS = 0.5


def wait_for(app, what, seconds, probe):
    """probe()'s first true result within `seconds` while `app` runs, else None."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and app.poll() is None:
        found = probe()
        if found:
            return found
        time.sleep(POLL_SECONDS)
    if app.poll() is not None:
        print(f"press_start: the program ended (exit code {app.returncode}) before showing its {what}")
    else:
        print(f"press_start: no {what} within {seconds} s")
    return None


def descendants(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield child
            yield from descendants(child)


def controls_of(pid):
    """The dialog's own controls, in template order: the panel that holds
    the progress bar (the title bar has push buttons of its own)."""
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or app.get_process_id() != pid:
            continue
        for node in descendants(app):
            if node.get_role() != Atspi.Role.PANEL:
                continue
            children = [node.get_child_at_index(j) for j in range(node.get_child_count())]
            if any(c.get_role() == Atspi.Role.PROGRESS_BAR for c in children):
                return children
    return None


def sensitive(node):
    return node.get_state_set().contains(Atspi.StateType.SENSITIVE)


def labels(controls):
    return [c.get_name() for c in controls if c.get_role() == Atspi.Role.LABEL]


def x_window(pid):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           capture_output=True, text=True).stdout.split()
    return found[-1] if found else None


def screenshot(window, path):
    time.sleep(PAINT_SECONDS)
    subprocess.run(["import", "-window", window, path], check=True)
    print(f"screenshot: {path}")


def main(program, shots):
    Atspi.init()
    app = subprocess.Popen([program])
    try:
        controls = wait_for(app, "dialog on the accessibility bus", APPEAR_SECONDS, lambda: controls_of(app.pid))
        window = controls and wait_for(app, "visible window", APPEAR_SECONDS, lambda: x_window(app.pid))
        if not window:
            return 1
        start, close = [c for c in controls if c.get_role() == Atspi.Role.PUSH_BUTTON][:2]
        idle = labels(controls)
        screenshot(window, f"{shots}/idle.png")

        # The focus starts on Start; a key from the X server, as a person's.
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
        subprocess.run(["xdotool", "key", "space"], check=True)

        # Each end state disables Start and enables Close; running disables both.
        ended = wait_for(app, "end state", RUN_SECONDS, lambda: not sensitive(start) and sensitive(close))
        # The status line is the label that the run writes; no other changes.
        status = [now for before, now in zip(idle, labels(controls)) if now != before]
        print(f"status line: {' / '.join(status) if status else '(unchanged)'}")
        print(f"Start: {start.get_name()}   Close: {close.get_name()}")
        screenshot(window, f"{shots}/done.png")

        subprocess.run(["xdotool", "key", "Escape"], check=True)
        try:
            app.wait(EXIT_SECONDS)
        except subprocess.TimeoutExpired:
            print(f"press_start: the program did not end within {EXIT_SECONDS} s of Esc")
            return 1
        return 0 if ended else 1
    finally:
        if app.poll() is None:
            app.kill()
            app.wait()


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
