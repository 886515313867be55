#!/usr/bin/python3
"""Listens on AT-SPI for the events a screen reader such as Orca listens for
(focus, window activation, state and text changes), and does nothing with
them: toolkits send some of their events, and behave otherwise, only while
someone listens. Runs until it is stopped."""
import pyatspi


def ignore(event):
    pass


pyatspi.Registry.registerEventListener(
    ignore, "focus:", "window:activate", "window:deactivate", "object:state-changed",
    "object:text-changed", "object:property-change", "object:children-changed")
pyatspi.Registry.start()
