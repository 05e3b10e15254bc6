#!/usr/bin/env python3
"""Prints a C++ string literal holding the GBK bytes of each argument.

The program's texts are GBK bytes, but its sources are UTF-8; this turns a text
typed in UTF-8 into a literal that can be pasted next to a comment showing it.
Hex escapes are split where the next character would extend them.
"""
import sys


def literal(text: str) -> str:
    out, prev_hex = [], False
    for b in text.encode("gbk"):
        ch = chr(b)
        if b >= 0x80 or b < 0x20 or ch in '"\\':
            out.append("\\x%02X" % b)
            prev_hex = True
            continue
        if prev_hex and ch in "0123456789abcdefABCDEF":
            out.append('" "')
        out.append(ch)
        prev_hex = False
    return '"' + "".join(out) + '"'


if __name__ == "__main__":
    for arg in sys.argv[1:]:
        print(literal(arg))
