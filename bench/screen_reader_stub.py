#!/usr/bin/python3
"""Stands in for a screen reader while a benchmark runs: walks the whole tree of the
application whose process id is argument 1 (so every accessible object exists), listens
to the events a screen reader listens to, prints "ready" and runs until it is ended."""

import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

EVENTS = [
    "object:property-change",
    "object:state-changed",
    "object:children-changed",
    "object:text-changed",
    "object:text-caret-moved",
    "object:value-changed",
    "object:visible-data-changed",
    "window:activate",
    "focus:",
]


def walk(node):
    count = 1
    node.get_name()
    node.get_role()
    node.get_state_set()
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            count += walk(child)
    return count


def main():
    pid = int(sys.argv[1])
    received = [0]
    listener = Atspi.EventListener.new(lambda event: received.__setitem__(0, received[0] + 1))
    for event in EVENTS:
        listener.register(event)
    desktop = Atspi.get_desktop(0)
    objects = 0
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            objects += walk(app)
    print("ready %d" % objects, flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
