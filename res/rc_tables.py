#!/usr/bin/env python3
"""Turns the resource script into the tables of DialogTemplate.h, at build
time, for the window systems that do not read Windows resource files: the
dialogs (caption, size, minimize box; each control's ID, kind, text or
picture, place, size and tab stop, in tab order), the icons and the string
table. Only the script's statements this program uses are understood; any
other statement, control or style stops the build with its line, so that the
tables never silently differ from what Windows shows.

Usage: rc_tables.py SCRIPT.rc TABLES.cpp STRINGS.cpp
"""
import os
import re
import sys

TOKEN = re.compile(r'''
    (?P<space>\s+|//[^\n]*)
  | (?P<directive>\#[^\n]*)
  | (?P<string>L?"(?:[^"\\\n]|\\.|"")*")
  | (?P<number>-?(?:0[xX][0-9A-Fa-f]+|\d+))
  | (?P<name>[A-Za-z_][A-Za-z_0-9]*)
  | (?P<punct>[,|()])
''', re.VERBOSE)


class ScriptError(Exception):
    pass


class Token:
    def __init__(self, kind, text, line):
        self.kind, self.text, self.line = kind, text, line


def tokens_of(source):
    tokens, defines, at = [], [], 0
    while at < len(source):
        match = TOKEN.match(source, at)
        if match is None:
            raise ScriptError(f"line {source.count(chr(10), 0, at) + 1}: cannot read {source[at:at + 20]!r}")
        kind, text = match.lastgroup, match.group()
        line = source.count("\n", 0, at) + 1
        if kind == "directive":
            if source[source.rfind("\n", 0, at) + 1:at].strip():
                raise ScriptError(f"line {line}: # in the middle of a line")
            define = re.match(r"\s*#\s*define\s+(\w+)\s+(.+?)\s*$", text)
            if define:
                defines.append((define.group(1), define.group(2)))
        elif kind != "space":
            tokens.append(Token(kind, text, line))
        at = match.end()
    return tokens, defines


def gbk_of(token):
    """A string token's text as GBK bytes; the script's wide strings are UTF-16."""
    if token.kind != "string":
        raise ScriptError(f"line {token.line}: expected a text, found {token.text!r}")
    body = token.text[2:-1] if token.text.startswith("L") else token.text[1:-1]
    wide = token.text.startswith("L")
    out, i = [], 0
    while i < len(body):
        ch = body[i]
        if ch == '"':  # "" is a quote
            out.append('"')
            i += 2
        elif ch != "\\":
            out.append(ch)
            i += 1
        else:
            escape = body[i + 1]
            if escape == "x":
                digits = re.match(r"[0-9A-Fa-f]{1,4}" if wide else r"[0-9A-Fa-f]{1,2}", body[i + 2:]).group()
                out.append(chr(int(digits, 16)))
                i += 2 + len(digits)
            elif escape in '\\"':
                out.append(escape)
                i += 2
            else:
                raise ScriptError(f"line {token.line}: escape \\{escape} is not supported")
    try:
        return "".join(out).encode("gbk")
    except UnicodeEncodeError:
        raise ScriptError(f"line {token.line}: text not in GBK: {token.text}")


def cpp_string(data):
    """GBK bytes as a C++ literal, ASCII only."""
    out, escaped = ['"'], False
    for byte in data:
        ch = chr(byte)
        if byte >= 0x80 or byte < 0x20 or ch in '"\\':
            out.append(f"\\x{byte:02X}")
            escaped = True
            continue
        if escaped and ch in "0123456789abcdefABCDEF":
            out.append('" "')  # the next character is not part of the escape
        out.append(ch)
        escaped = False
    return "".join(out) + '"'


class Reader:
    def __init__(self, tokens):
        self.tokens, self.at = tokens, 0

    def peek(self):
        return self.tokens[self.at] if self.at < len(self.tokens) else None

    def next_is(self, text):
        token = self.peek()
        if token is None:
            raise ScriptError(f"the script ends before {text}")
        return token.text == text

    def take(self, kind=None, text=None):
        token = self.peek()
        if token is None:
            raise ScriptError("the script ends in the middle of a statement")
        if (kind and token.kind != kind) or (text and token.text != text):
            raise ScriptError(f"line {token.line}: expected {text or kind}, found {token.text!r}")
        self.at += 1
        return token

    def comma(self):
        self.take("punct", ",")

    def more(self):
        """Whether a comma follows (and takes it)."""
        token = self.peek()
        if token is not None and token.text == ",":
            self.at += 1
            return True
        return False

    def number(self):
        return int(self.take("number").text, 0)

    def value(self):
        """A number, or a symbol the generated code names as it is."""
        token = self.take()
        if token.kind not in ("number", "name"):
            raise ScriptError(f"line {token.line}: expected an ID, found {token.text!r}")
        return token.text

    def styles(self):
        """FLAG | FLAG | NOT FLAG ... as the set of flags it sets."""
        flags, cleared = set(), set()
        while True:
            negate = self.next_is("NOT")
            if negate:
                self.take()
            flag = self.take("name").text
            (cleared if negate else flags).add(flag)
            if self.peek() is None or self.peek().text != "|":
                return flags, cleared
            self.take()


# The styles of a control that the tables carry, or that change nothing the
# windows here show; any other is an error.
CONTROL_STYLES = {"WS_TABSTOP", "WS_GROUP", "WS_BORDER", "SS_BITMAP", "SS_ICON", "SS_REALSIZECONTROL",
                  "BS_PUSHBUTTON", "BS_DEFPUSHBUTTON"}
# The same for a dialog: the windows here are always such dialogs, with a
# caption and a system menu; the minimize box is carried.
DIALOG_STYLES = {"DS_SHELLFONT", "DS_MODALFRAME", "DS_CENTER", "WS_POPUP", "WS_CAPTION", "WS_SYSMENU",
                 "WS_MINIMIZEBOX"}


def control(reader, keyword):
    """One control statement as a row of the table. Push buttons are tab stops
    unless NOT WS_TABSTOP says otherwise; other controls only with WS_TABSTOP."""
    line, statement = keyword.line, keyword.text
    text, image, tab_stop_by_default = b"", None, False
    if statement in ("PUSHBUTTON", "DEFPUSHBUTTON", "LTEXT", "CTEXT", "RTEXT"):
        text = gbk_of(reader.take("string"))
        reader.comma()
        ident = reader.value()
        x, y, cx, cy = place(reader)
        flags, cleared = reader.styles() if reader.more() else (set(), set())
        kind = "PushButton" if statement.endswith("PUSHBUTTON") else "Text"
        tab_stop_by_default = kind == "PushButton"
    elif statement == "ICON":
        kind, image = "Picture", reader.value()
        reader.comma()
        ident = reader.value()
        x, y, cx, cy = place(reader)
        flags, cleared = reader.styles() if reader.more() else (set(), set())
    elif statement == "CONTROL":
        first = reader.take()
        reader.comma()
        ident = reader.value()
        reader.comma()
        window_class = reader.take()
        reader.comma()
        flags, cleared = reader.styles()
        x, y, cx, cy = place(reader)
        name = window_class.text.strip('"').lower()
        if name in ("progress_class", "msctls_progress32"):
            kind = "Progress"
        elif name == "static" and flags & {"SS_BITMAP", "SS_ICON"}:
            if first.kind not in ("name", "number"):
                raise ScriptError(f"line {line}: a picture names its resource by ID")
            kind, image = "Picture", first.text
        elif name == "static":
            kind, text = "Text", gbk_of(first)
        elif name == "button" and flags & {"BS_PUSHBUTTON", "BS_DEFPUSHBUTTON"}:
            kind, text = "PushButton", gbk_of(first)
        else:
            raise ScriptError(f"line {line}: control class {window_class.text} is not supported")
    else:
        raise ScriptError(f"line {line}: control {statement} is not supported")
    unknown = (flags | cleared) - CONTROL_STYLES
    if unknown:
        raise ScriptError(f"line {line}: style {', '.join(sorted(unknown))} is not supported")
    if reader.more():
        raise ScriptError(f"line {line}: extended styles are not supported")
    tab_stop = (tab_stop_by_default or "WS_TABSTOP" in flags) and "WS_TABSTOP" not in cleared
    return dict(id=ident, kind=kind, text=text, image=image or "0", x=x, y=y, cx=cx, cy=cy, tab_stop=tab_stop)


def place(reader):
    numbers = []
    for _ in range(4):
        reader.comma()
        numbers.append(reader.number())
    return numbers


def dialog(reader, name):
    for _ in range(2):  # the position, which the dialog's centring decides
        reader.number()
        reader.comma()
    cx = reader.number()
    reader.comma()
    cy = reader.number()
    caption, styles = b"", set()
    while not reader.next_is("BEGIN"):
        statement = reader.take("name")
        if statement.text == "STYLE":
            styles, cleared = reader.styles()
            unknown = (styles | cleared) - DIALOG_STYLES
            if unknown:
                raise ScriptError(f"line {statement.line}: dialog style {', '.join(sorted(unknown))} is not supported")
            if not {"WS_CAPTION", "WS_SYSMENU"} <= styles:
                raise ScriptError(f"line {statement.line}: a dialog without WS_CAPTION and WS_SYSMENU is not supported")
        elif statement.text == "CAPTION":
            caption = gbk_of(reader.take("string"))
        elif statement.text == "FONT":  # the font of the dialog units; windows here keep their own
            reader.number()
            reader.comma()
            reader.take("string")
            while reader.more():
                reader.number()
        else:
            raise ScriptError(f"line {statement.line}: dialog statement {statement.text} is not supported")
    reader.take("name", "BEGIN")
    controls = []
    while not reader.next_is("END"):
        controls.append(control(reader, reader.take("name")))
    reader.take("name", "END")
    return dict(id=name, caption=caption, cx=cx, cy=cy, minimize_box="WS_MINIMIZEBOX" in styles, controls=controls)


def parse(source):
    tokens, defines = tokens_of(source)
    reader = Reader(tokens)
    dialogs, icons, strings = [], [], []
    while reader.peek() is not None:
        first = reader.value()
        if first == "LANGUAGE":
            reader.value()
            reader.comma()
            reader.value()
        elif first == "STRINGTABLE":
            reader.take("name", "BEGIN")
            while not reader.next_is("END"):
                ident = reader.value()
                reader.more()
                strings.append((ident, gbk_of(reader.take("string"))))
            reader.take("name", "END")
        else:
            kind = reader.take("name")
            if kind.text == "DIALOGEX":
                dialogs.append(dialog(reader, first))
            elif kind.text in ("ICON", "BITMAP", "RT_MANIFEST"):
                reader.take("string")
                if kind.text == "ICON":
                    icons.append(first)
            else:
                raise ScriptError(f"line {kind.line}: resource type {kind.text} is not supported")
    return defines, dialogs, icons, strings


HEADER = """// Generated from TAVROUpdate.rc by res/rc_tables.py at build time.
#include "DialogTemplate.h"

#include "resource.h"
#include "win32_api.h"
"""


def tables_cpp(defines, dialogs, icons):
    lines = [HEADER]
    lines += [f"#define {name} {value}" for name, value in defines]
    lines += ["", "namespace {", ""]
    for d in dialogs:
        lines.append(f"const ControlTemplate controlsOf_{d['id']}[] = {{")
        for c in d["controls"]:
            lines.append(f"    {{{c['id']}, ControlKind::{c['kind']}, {cpp_string(c['text'])}, {c['image']}, "
                         f"{c['x']}, {c['y']}, {c['cx']}, {c['cy']}, {str(c['tab_stop']).lower()}}},")
        lines += ["};", ""]
    lines += ["}  // namespace", "", "const DialogTemplate kDialogTemplates[] = {"]
    for d in dialogs:
        controls = f"controlsOf_{d['id']}"
        lines.append(f"    {{{d['id']}, {cpp_string(d['caption'])}, {d['cx']}, {d['cy']}, "
                     f"{str(d['minimize_box']).lower()}, {controls}, sizeof {controls} / sizeof {controls}[0]}},")
    lines += ["};", "const size_t kDialogTemplateCount = sizeof kDialogTemplates / sizeof kDialogTemplates[0];", "",
              "const unsigned kIconResources[] = {" + ", ".join(icons) + "};",
              "const size_t kIconResourceCount = sizeof kIconResources / sizeof kIconResources[0];", ""]
    return "\n".join(lines)


def strings_cpp(strings):
    lines = [HEADER, "const StringResource kStringResources[] = {"]
    lines += [f"    {{{ident}, {cpp_string(text)}}}," for ident, text in strings]
    lines += ["};", "const size_t kStringResourceCount = sizeof kStringResources / sizeof kStringResources[0];", ""]
    return "\n".join(lines)


def write(path, text):
    """Whole or not at all, so that a failed run leaves no file that looks up to date."""
    with open(path + ".tmp", "w", encoding="ascii", newline="\n") as out:
        out.write(text)
    os.replace(path + ".tmp", path)


def main(arguments):
    if len(arguments) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    script, tables, strings_file = arguments
    try:
        with open(script, encoding="utf-8") as source:
            defines, dialogs, icons, strings = parse(source.read())
    except (ScriptError, UnicodeDecodeError) as error:
        print(f"{script}: {error}", file=sys.stderr)
        return 1
    write(tables, tables_cpp(defines, dialogs, icons))
    write(strings_file, strings_cpp(strings))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
