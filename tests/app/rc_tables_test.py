#!/usr/bin/env python3
"""res/rc_tables.py, which turns the resource script into the Linux window
systems' tables: what a control becomes, and the scripts it refuses rather
than leave the tables differing from Windows.

Usage: rc_tables_test.py PATH/TO/rc_tables.py
"""
import os
import subprocess
import sys
import tempfile
import unittest

GENERATOR = None

DIALOG = """\
#define IDC_STATIC (-1)
7 DIALOGEX 0, 0, 100, 50
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU{style}
CAPTION L"\\x5173\\x4E8E"
FONT 9, "MS Shell Dlg", 0, 0, 0x1
BEGIN
    {control}
END
"""


def run(control, style=""):
    """(exit status, generated tables or error text) for a dialog with `control`."""
    with tempfile.TemporaryDirectory() as directory:
        script = os.path.join(directory, "test.rc")
        with open(script, "w", encoding="utf-8") as out:
            out.write(DIALOG.format(control=control, style=style))
        tables, strings = os.path.join(directory, "t.cpp"), os.path.join(directory, "s.cpp")
        done = subprocess.run([sys.executable, GENERATOR, script, tables, strings], capture_output=True, text=True)
        if done.returncode != 0:
            return done.returncode, done.stderr
        with open(tables, encoding="ascii") as generated:
            return 0, generated.read()


class Controls(unittest.TestCase):
    CASES = [
        ("a push button is a tab stop",
         'PUSHBUTTON "Go", 5, 1, 2, 3, 4', '{5, ControlKind::PushButton, "Go", 0, 1, 2, 3, 4, true}'),
        ("NOT WS_TABSTOP takes a push button out of the tab order",
         'PUSHBUTTON "Go", 5, 1, 2, 3, 4, NOT WS_TABSTOP', '{5, ControlKind::PushButton, "Go", 0, 1, 2, 3, 4, false}'),
        ("a text is no tab stop, and its wide text becomes GBK",
         'LTEXT L"\\x5F00\\x59CB 1", IDC_STATIC, 1, 2, 3, 4',
         '{IDC_STATIC, ControlKind::Text, "\\xBF\\xAA\\xCA\\xBC 1", 0, 1, 2, 3, 4, false}'),
        ("a hex digit after an escaped byte stays a character of its own",
         'LTEXT L"\\x5F00A", IDC_STATIC, 1, 2, 3, 4', '"\\xBF\\xAA" "A"'),
        ("a bitmap control is a picture of that resource",
         'CONTROL 139, 8, "Static", SS_BITMAP | SS_REALSIZECONTROL, 1, 2, 3, 4',
         '{8, ControlKind::Picture, "", 139, 1, 2, 3, 4, false}'),
        ("a progress bar takes WS_TABSTOP from its style",
         'CONTROL "", 9, PROGRESS_CLASS, WS_BORDER | WS_TABSTOP, 1, 2, 3, 4',
         '{9, ControlKind::Progress, "", 0, 1, 2, 3, 4, true}'),
    ]

    def test_each_control_as_the_dialog_manager_makes_it(self):
        for name, control, expected in self.CASES:
            with self.subTest(name):
                status, output = run(control)
                self.assertEqual(status, 0, output)
                self.assertIn(expected, output)

    def test_the_dialog_keeps_its_caption_size_and_minimize_box(self):
        status, output = run('PUSHBUTTON "Go", 5, 1, 2, 3, 4', " | WS_MINIMIZEBOX")
        self.assertEqual(status, 0, output)
        self.assertIn('{7, "\\xB9\\xD8\\xD3\\xDA", 100, 50, true,', output)


class Refusals(unittest.TestCase):
    # Each would make the Linux dialogs differ from the Windows ones.
    CASES = [
        ("a style the tables do not carry", 'PUSHBUTTON "Go", 5, 1, 2, 3, 4, WS_DISABLED', "line 7: style WS_DISABLED"),
        ("a dialog style the windows do not have", 'PUSHBUTTON "Go", 5, 1, 2, 3, 4', "line 3: dialog style WS_MAXIMIZEBOX",
         " | WS_MAXIMIZEBOX"),
        ("a control the windows do not have", 'COMBOBOX 5, 1, 2, 3, 4', "line 7: control COMBOBOX"),
        ("a window class the windows do not have", 'CONTROL "", 5, "Edit", WS_TABSTOP, 1, 2, 3, 4',
         'line 7: control class "Edit"'),
        ("an extended style", 'PUSHBUTTON "Go", 5, 1, 2, 3, 4, WS_TABSTOP, WS_EX_CLIENTEDGE', "line 7: extended styles"),
        ("a text GBK cannot hold", 'LTEXT L"\\x0E01", IDC_STATIC, 1, 2, 3, 4', "line 7: text not in GBK"),
        ("a statement cut short", 'PUSHBUTTON "Go", 5, 1, 2', "line 8: expected ,"),
    ]

    def test_the_build_stops_at_the_line(self):
        for name, control, message, *style in self.CASES:
            with self.subTest(name):
                status, output = run(control, *style)
                self.assertEqual(status, 1, output)
                self.assertIn(message, output)


if __name__ == "__main__":
    GENERATOR = sys.argv.pop(1)
    unittest.main()
