#!/usr/bin/python3
"""Prints what assistive technology sees of a running program: the name of
its active window and the role and name of the control with the focus,
tab-separated ("-" for none), as a screen reader such as Orca learns them
over AT-SPI. Usage: atspi-focus.py PROGRAM_NAME"""
import sys

import pyatspi


def focused_in(accessible, depth=0):
    if accessible is None or depth > 12:
        return None
    try:
        if accessible.getState().contains(pyatspi.STATE_FOCUSED):
            return accessible
        for child in accessible:
            found = focused_in(child, depth + 1)
            if found is not None:
                return found
    except Exception:  # a window closing while it is read
        return None
    return None


def main():
    active, focused = "-", "-"
    for application in pyatspi.Registry.getDesktop(0):
        if application is None or application.name != sys.argv[1]:
            continue
        for window in application:
            if window is not None and window.getState().contains(pyatspi.STATE_ACTIVE):
                active = window.name or "-"
                control = focused_in(window)
                if control is not None:
                    focused = f"{control.getRoleName()}:{control.name}"
    print(f"{active}\t{focused}")


main()
