#!/usr/bin/env python3
"""Prints a C string literal holding the GBK bytes of each argument.

The program's texts are GBK bytes; source files stay ASCII, with the text in
UTF-8 in a comment beside the literal. Usage: tools/gbk_literal.py TEXT...
"""
import sys


def literal(text: str) -> str:
    out, after_escape = [], False
    for byte in text.encode("gbk"):
        ch = chr(byte)
        if byte >= 0x80:
            out.append("\\x%02X" % byte)
            after_escape = True
            continue
        if after_escape and ch in "0123456789abcdefABCDEF":
            out.append('" "')  # a hex digit would extend the escape before it
        after_escape = False
        out.append({'"': '\\"', "\\": "\\\\"}.get(ch, ch))
    return '"' + "".join(out) + '"'


if __name__ == "__main__":
    for argument in sys.argv[1:]:
        print(f"{literal(argument)}  // {argument}")
