#!/usr/bin/python3
"""The real program as a screen reader meets it.

Starts vantorel (argument 1) with a fresh HOME in English and in Hebrew, walks its tree
through AT-SPI on the accessibility bus of the session it runs in (the test starts it under
its own Xvfb and session bus), and checks names, values, reading order, the mirrored
geometry, that refreshes announce nothing but on the object the user is on, and the
keyboard paths: focus to the gear, Tab to the cards, Ctrl+Q closing as the close button.
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

LANGUAGES = {
    "en": {"core": "Core %d", "total": "Total", "settings": "Settings", "colors": "Colors",
           "apply": "Apply", "kernel": "Kernel CPU %d (counted from 0)", "rtl": False},
    "he": {"core": "ליבה %d", "total": "סה״כ", "settings": "הגדרות", "colors": "צבעים",
           "apply": "החלה", "kernel": "CPU %d לפי הקרנל (ספירה מ-0)", "rtl": True},
}
COLUMNS = 4
KEY_TAB = 0xFF09
KEY_Q = 0x71
KEY_SPACE = 0x20
KEY_RETURN = 0xFF0D
KEY_ESCAPE = 0xFF1B
# Invisible marks that set a line's direction; the eye does not see them, nor a listener.
MARKS = "\u200e\u200f\u061c"
CONTROL_MASK = 1 << 2

failures = []
passes = 0


def check(condition, what):
    global passes
    if condition:
        passes += 1
    else:
        failures.append(what)
        print("FAILED: " + what, flush=True)
    return condition


def pump(seconds):
    """Runs the main loop, so AT-SPI events reach their listeners."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.01)


def wait_for(predicate, seconds=10.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        result = predicate()
        if result:
            return result
        pump(0.05)
    return predicate()


def walk(node, depth=0, out=None):
    """Every object below `node`, depth first, as a screen reader reads them."""
    if out is None:
        out = []
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        out.append((child, depth))
        walk(child, depth + 1, out)
    return out


def role(node):
    return node.get_role()


def states(node):
    return node.get_state_set()


def value_of(node):
    return (
        Atspi.Value.get_minimum_value(node),
        Atspi.Value.get_maximum_value(node),
        Atspi.Value.get_current_value(node),
        Atspi.Value.get_text(node),
    )


def x_of(node):
    return Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN).x


def windows_of(pid):
    """The top-level windows of the application of process `pid`."""
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or app.get_process_id() != pid:
            continue
        for k in range(app.get_child_count()):
            window = app.get_child_at_index(k)
            if window is not None:
                yield window


def text_of(node):
    return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))


def drawn_right_to_left(node):
    """Whether the line's first letter is drawn right of its last: how its direction shows."""
    text = text_of(node)
    shown = [i for i, c in enumerate(text) if c not in MARKS and not c.isspace()]
    if len(shown) < 2:
        return None
    first, last = (Atspi.Text.get_character_extents(node, i, Atspi.CoordType.SCREEN)
                   for i in (shown[0], shown[-1]))
    return first.x > last.x


def find_tool_tip(pid, name):
    """The card's window, while it shows, and the tool tip inside it."""
    for window in windows_of(pid):
        if window.get_name() != name or not states(window).contains(Atspi.StateType.SHOWING):
            continue
        tip = next((n for n, _ in walk(window) if role(n) == Atspi.Role.TOOL_TIP), None)
        if tip is not None:
            return window, tip
    return None


class ToolTipEvents:
    """The tool tips announced as shown, by name, and what was given to be said."""

    def __init__(self):
        self.names = []
        self.said = []
        self.listener = Atspi.EventListener.new(self.on_event)
        self.listener.register("object:state-changed:showing")
        self.listener.register("object:announcement")

    def on_event(self, event):
        if event.type.startswith("object:announcement"):
            self.said.append(str(event.any_data))
        elif event.detail1 == 1 and event.source is not None and \
                role(event.source) == Atspi.Role.TOOL_TIP:
            self.names.append(event.source.get_name())

    def close(self):
        self.listener.deregister("object:state-changed:showing")
        self.listener.deregister("object:announcement")


def check_card_window(pid, card, number, words, tag):
    """Enter on a card opens its window of facts: among the application's windows, named,
    announced as a tool tip, its lines in the interface's direction, but a line of Latin
    letters and digits only (a process's) left to right; Escape closes it. The card's CPU is
    kept busy, so that a process line shows."""
    name = words["core"] % number
    shown = ToolTipEvents()
    check(Atspi.Component.grab_focus(card) and
          wait_for(lambda: states(card).contains(Atspi.StateType.FOCUSED), 5),
          tag + f"{name} has the focus")
    burner = burn(number - 1, 6)
    keystroke(KEY_RETURN)
    found = wait_for(lambda: find_tool_tip(pid, name), 5)
    if check(found is not None, tag + f"Enter on {name} opens a window named {name} that the "
             "application's tree holds, with a tool tip in it"):
        window, tip = found
        check(tip.get_name() == name, tag + f"the tool tip is named {name}: {tip.get_name()!r}")
        check(wait_for(lambda: name in shown.names, 5),
              tag + f"its showing is announced: {shown.names}")
        lines = [n for n, _ in walk(tip) if role(n) == Atspi.Role.LABEL and
                 states(n).contains(Atspi.StateType.SHOWING) and text_of(n)]
        kernel = words["kernel"] % (number - 1)
        check(wait_for(lambda: any(name in said and kernel in said.replace(MARKS[1], "")
                                   for said in shown.said), 5),
              tag + f"what it shows is given to be said: {shown.said}")
        line = next((n for n in lines if text_of(n).strip(MARKS) == kernel), None)
        if check(line is not None, tag + f"a line reads {kernel!r}: "
                 f"{[text_of(n) for n in lines]}"):
            check(drawn_right_to_left(line) == words["rtl"],
                  tag + f"{kernel!r} is drawn in the interface's direction")

        def process_line():
            return next((n for n, _ in walk(tip) if role(n) == Atspi.Role.LABEL and
                         re.match(r"\S+ \(PID \d+\): ", text_of(n))), None)

        process = wait_for(process_line, 8)
        if check(process is not None, tag + "a process line shows"):
            check(drawn_right_to_left(process) is False,
                  tag + f"{text_of(process)!r} is not turned around")
    burner.kill()
    burner.wait()
    keystroke(KEY_ESCAPE)
    check(wait_for(lambda: find_tool_tip(pid, name) is None, 5),
          tag + "Escape closes the card's window")
    shown.close()


def find_frame(pid):
    return next((w for w in windows_of(pid) if role(w) == Atspi.Role.FRAME), None)


def focused(objects):
    return [n for n, _ in objects if states(n).contains(Atspi.StateType.FOCUSED)]


def find_settings(pid, name):
    """The settings window, while it shows."""
    return next((w for w in windows_of(pid) if w.get_name() == name and
                 states(w).contains(Atspi.StateType.SHOWING)), None)


def controls(window):
    """What a user can act on in the window as it shows now. A drop-down's focus is on a
    button inside it that the tree leaves out, so the drop-down counts for it."""
    shown = (Atspi.StateType.SHOWING, Atspi.StateType.SENSITIVE)
    return [n for n, _ in walk(window) if all(states(n).contains(s) for s in shown) and
            (states(n).contains(Atspi.StateType.FOCUSABLE) or role(n) == Atspi.Role.COMBO_BOX)]


class FocusEvents:
    """Follows the focus as a screen reader does: by its events."""

    def __init__(self):
        self.current = None
        self.listener = Atspi.EventListener.new(self.on_event)
        self.listener.register("object:state-changed:focused")

    def on_event(self, event):
        if event.detail1 != 1 or event.source is None:
            return
        # A drop-down takes the focus on a button of its own (inside a box of its own),
        # which screen readers present as the drop-down.
        self.current = event.source
        node = event.source.get_parent()
        for _ in range(2):
            if node is None:
                break
            if role(node) == Atspi.Role.COMBO_BOX:
                self.current = node
                break
            node = node.get_parent()

    def close(self):
        self.listener.deregister("object:state-changed:focused")


def tab_through(focus):
    """Presses Tab until the focus comes back; the controls it stopped on, in order."""
    seen = []
    for _ in range(80):
        before = focus.current
        keystroke(KEY_TAB)
        wait_for(lambda: focus.current != before, 2)
        now = focus.current
        if now is None or (seen and now == seen[0]):
            break
        if now not in seen:
            seen.append(now)
    return seen


def keystroke(keysym, modifiers=0):
    if modifiers:
        Atspi.generate_keyboard_event(modifiers, None, Atspi.KeySynthType.LOCKMODIFIERS)
    Atspi.generate_keyboard_event(keysym, None, Atspi.KeySynthType.SYM)
    if modifiers:
        Atspi.generate_keyboard_event(modifiers, None, Atspi.KeySynthType.UNLOCKMODIFIERS)


def burn(cpu, seconds):
    """A busy loop on one CPU, so that CPU's card has a load that changes."""
    code = (
        "import os, time\n"
        f"os.sched_setaffinity(0, {{{cpu}}})\n"
        f"end = time.monotonic() + {seconds}\n"
        "while time.monotonic() < end: pass\n"
    )
    return subprocess.Popen([sys.executable, "-c", code])


class ValueEvents:
    """Counts the value announcements per object name."""

    def __init__(self):
        self.by_name = {}
        self.listener = Atspi.EventListener.new(self.on_event)
        self.listener.register("object:property-change:accessible-value")

    def on_event(self, event):
        name = event.source.get_name() if event.source else ""
        self.by_name[name] = self.by_name.get(name, 0) + 1

    def clear(self):
        self.by_name = {}

    def close(self):
        self.listener.deregister("object:property-change:accessible-value")


def check_language(binary, code):
    words = LANGUAGES[code]
    tag = f"[{code}] "
    home = tempfile.mkdtemp(prefix="vantorel-atspi-")
    config = os.path.join(home, ".config", "Vantorel")
    os.makedirs(config)
    with open(os.path.join(config, "settings.json"), "w") as f:
        json.dump({"language": code}, f)
    with open(os.path.join(config, "geometry.json"), "w") as f:
        json.dump({"x": 0, "y": 0, "width": 58 * COLUMNS + 8, "height": 700,
                   "num_columns": COLUMNS}, f)
    env = dict(os.environ, HOME=home)
    env.pop("SNAP_USER_COMMON", None)
    program = subprocess.Popen([binary], env=env)
    try:
        frame = wait_for(lambda: find_frame(program.pid))
        if not check(frame is not None, tag + "the window is in the accessibility tree"):
            return
        check(frame.get_name() == "Vantorel", tag + "the window is named Vantorel")

        def cards_ready():
            objects = walk(frame)
            return objects if any(role(n) == Atspi.Role.LEVEL_BAR and
                                  n.get_name() != words["total"] for n, _ in objects) else None

        objects = wait_for(cards_ready)
        if not check(objects, tag + "the cards are in the tree"):
            return
        pump(1.5)  # one refresh at least

        def index_of(predicate):
            return next((i for i, (n, _) in enumerate(objects) if predicate(n)), -1)

        total_at = index_of(lambda n: role(n) == Atspi.Role.LEVEL_BAR and
                            n.get_name() == words["total"])
        first_label = index_of(lambda n: role(n) == Atspi.Role.LABEL)
        heading_at = index_of(lambda n: role(n) == Atspi.Role.HEADING)
        check(total_at >= 0, tag + "the total panel is a level bar named " + words["total"])
        check(0 <= first_label < total_at < heading_at,
              tag + "the header's labels, then the total panel, then the cluster headers")
        cpu_name = objects[first_label][0].get_name()
        check(cpu_name != "", tag + "the processor name is a readable label")
        info = next((n for n, _ in objects[first_label + 1:total_at]
                     if role(n) == Atspi.Role.LABEL), None)
        check(info is not None and info.get_name() != "",
              tag + "the info line follows it as a readable label")

        total = objects[total_at][0]
        low, high, current, text = value_of(total)
        check((low, high) == (0.0, 100.0) and 0 <= current <= 100 and
              text == "%d%%" % current, tag + f"total load as a value: {current} {text!r}")
        inside_total = walk(total)
        gear = next((n for n, _ in inside_total if role(n) == Atspi.Role.PUSH_BUTTON), None)
        check(gear is not None and gear.get_name() == words["settings"],
              tag + "the gear is a button named " + words["settings"])
        check(gear is not None and states(gear).contains(Atspi.StateType.FOCUSABLE),
              tag + "the gear takes focus")
        check(sum(1 for n, _ in inside_total if role(n) == Atspi.Role.LABEL) >= 2,
              tag + "temperature, power and throttle are labels of the total panel")
        check(any(role(n) == Atspi.Role.CHART and n.get_name() == words["total"]
                  for n, _ in inside_total), tag + "the total chart is named")

        # Each cluster header, then its cards in card order; nothing else in between.
        after = objects[heading_at:]
        clusters = []
        for node, _ in after:
            if role(node) == Atspi.Role.HEADING:
                clusters.append((node.get_name(), []))
            elif role(node) == Atspi.Role.LEVEL_BAR:
                clusters[-1][1].append(node)
        numbers = []
        for name, cards in clusters:
            announced = int(name.rsplit("(", 1)[1].rstrip(")")) if "(" in name else -1
            check(announced == len(cards), tag + f"{name}: its {announced} cards follow it")
            mine = []
            for card in cards:
                got = card.get_name()
                number = next((k for k in range(1, 1025) if words["core"] % k == got), None)
                check(number is not None, tag + f"card named in the language: {got!r}")
                mine.append(number or 0)
            check(mine == sorted(mine), tag + f"{name}: cards in card order {mine}")
            numbers += mine
        check(sorted(numbers) == list(range(1, len(numbers) + 1)) and len(numbers) >= 1,
              tag + f"one card per CPU: {sorted(numbers)}")
        cards = [c for _, cs in clusters for c in cs]
        by_number = dict(zip(numbers, cards))
        for card in cards:
            low, high, current, text = value_of(card)
            offline = not states(card).contains(Atspi.StateType.ENABLED)
            shown = "–" if offline else "%d%%" % current
            check((low, high) == (0.0, 100.0) and 0 <= current <= 100 and text == shown,
                  tag + f"{card.get_name()}: load as a value {current} {text!r}")
            check(card.get_child_count() == 1 and role(card.get_child_at_index(0)) ==
                  Atspi.Role.CHART and card.get_child_at_index(0).get_name() ==
                  card.get_name(), tag + f"{card.get_name()}: one named chart, nothing else")
            check(states(card).contains(Atspi.StateType.FOCUSABLE),
                  tag + f"{card.get_name()}: takes focus")
        if 1 in by_number and 2 in by_number:
            right_to_left = x_of(by_number[1]) > x_of(by_number[2])
            check(right_to_left == words["rtl"],
                  tag + "the geometry runs " + ("right to left" if words["rtl"] else
                                                "left to right") + ", the order does not")

        # Refreshes announce nothing of the cards while the user is on the gear.
        events = ValueEvents()
        cpu = min(os.sched_getaffinity(0))
        busy_card = by_number.get(cpu + 1)
        check(Atspi.Component.grab_focus(gear), tag + "the gear can be focused")
        check(wait_for(lambda: states(gear).contains(Atspi.StateType.FOCUSED), 5),
              tag + "the gear has the focus")
        events.clear()
        # The loop may start late and the monitor refresh late on a loaded machine: the
        # card has a few seconds to show it.
        burner = burn(cpu, 8)
        pump(2.2)
        if busy_card is not None:
            readings = []
            wait_for(lambda: readings.append(value_of(busy_card)[2]) or readings[-1] >= 25, 5)
            check(readings[-1] >= 25, tag + f"a busy CPU's card reads its load: {readings[-5:]}")
        burner.kill()
        burner.wait()
        pump(2.0)
        card_names = {c.get_name() for c in cards}
        check(not any(name in card_names for name in events.by_name),
              tag + f"no card announces its load while the gear has the focus: {events.by_name}")

        # Tab moves on to the first card; its changes are announced, and only its.
        keystroke(KEY_TAB)
        first = by_number.get(1)
        check(wait_for(lambda: first is not None and
                       states(first).contains(Atspi.StateType.FOCUSED), 5),
              tag + "Tab moves from the gear to the first card")
        if busy_card is not None and Atspi.Component.grab_focus(busy_card):
            wait_for(lambda: states(busy_card).contains(Atspi.StateType.FOCUSED), 5)
            events.clear()
            # Busy, then idle: its load changes, unless other work keeps that CPU busy
            # throughout, which the readings tell.
            burner = burn(cpu, 2.5)
            readings = set()
            for _ in range(45):
                pump(0.1)
                readings.add(Atspi.Value.get_current_value(busy_card))
            burner.wait()
            pump(0.5)
            others = {n: k for n, k in events.by_name.items()
                      if n in card_names and n != busy_card.get_name()}
            heard = events.by_name.get(busy_card.get_name(), 0)
            check((heard >= 1 or len(readings) == 1) and not others,
                  tag + f"only the focused card announces its changes {sorted(readings)}: "
                  f"{events.by_name}")
        events.close()

        if busy_card is not None:
            check_card_window(program.pid, busy_card, cpu + 1, words, tag)

        # The settings window from the keyboard: the gear opens it, Tab reaches every control
        # (the colours once their expander is opened with Space), a button works with Space,
        # Escape closes it.
        check(Atspi.Component.grab_focus(gear) and
              wait_for(lambda: states(gear).contains(Atspi.StateType.FOCUSED), 5),
              tag + "the focus is back on the gear")
        focus = FocusEvents()
        keystroke(KEY_SPACE)
        settings = wait_for(lambda: find_settings(program.pid, words["settings"]), 5)
        if check(settings is not None, tag + "Space on the gear opens the settings window"):
            check(role(settings) == Atspi.Role.DIALOG, tag + "the settings window is a dialog")
            reached = tab_through(focus)
            expander = next((n for n in reached if n.get_name() == words["colors"]), None)
            if check(expander is not None, tag + "Tab reaches the colours expander"):
                Atspi.Component.grab_focus(expander)
                wait_for(lambda: states(expander).contains(Atspi.StateType.FOCUSED), 5)
                keystroke(KEY_SPACE)
                check(wait_for(lambda: states(expander).contains(Atspi.StateType.EXPANDED), 5),
                      tag + "Space opens the colours")
                reached += [n for n in tab_through(focus) if n not in reached]
            missing = [f"{n.get_role_name()} {n.get_name()!r}" for n in controls(settings)
                       if n not in reached]
            check(len(reached) >= 10 and not missing,
                  tag + f"Tab reaches all {len(reached)} controls; missed: {missing}")
            unseen = [f"{n.get_role_name()} {n.get_name()!r}" for n in reached
                      if not states(n).contains(Atspi.StateType.SHOWING)]
            check(not unseen, tag + f"Tab stops at nothing that cannot be seen: {unseen}")
            check(all(n.get_name() for n in reached if role(n) == Atspi.Role.PUSH_BUTTON),
                  tag + "every button of the settings window has a name")
            apply = next((n for n in reached if n.get_name() == words["apply"]), None)
            if check(apply is not None, tag + "Tab reaches Apply"):
                Atspi.Component.grab_focus(apply)
                wait_for(lambda: states(apply).contains(Atspi.StateType.FOCUSED), 5)
                keystroke(KEY_SPACE)
                check(wait_for(lambda: find_settings(program.pid, words["settings"]) is None, 5),
                      tag + "Space on Apply applies and closes the settings window")
            Atspi.Component.grab_focus(gear)
            wait_for(lambda: states(gear).contains(Atspi.StateType.FOCUSED), 5)
            keystroke(KEY_RETURN)
            check(wait_for(lambda: find_settings(program.pid, words["settings"]), 5),
                  tag + "Enter on the gear opens the settings window again")
            keystroke(KEY_ESCAPE)
            check(wait_for(lambda: find_settings(program.pid, words["settings"]) is None, 5),
                  tag + "Escape closes the settings window")

        focus.close()

        # Ctrl+Q closes as the close button does: the geometry is saved, the exit is clean;
        # in Hebrew it is pressed in the settings window. The focus goes back to the main
        # window as a window manager would give it back.
        Atspi.Component.grab_focus(gear)
        wait_for(lambda: states(gear).contains(Atspi.StateType.FOCUSED), 5)
        if words["rtl"]:
            keystroke(KEY_SPACE)
            check(wait_for(lambda: find_settings(program.pid, words["settings"]), 5),
                  tag + "the settings window is open for Ctrl+Q")
        os.remove(os.path.join(config, "geometry.json"))
        keystroke(KEY_Q, CONTROL_MASK)
        try:
            status = program.wait(timeout=10)
        except subprocess.TimeoutExpired:
            status = None
        check(status == 0, tag + f"Ctrl+Q ends the program normally: {status}")
        try:
            with open(os.path.join(config, "geometry.json")) as f:
                saved = f.read()
        except OSError:
            saved = ""
        check('"width":' in saved and f'"num_columns":{COLUMNS}' in saved,
              tag + f"Ctrl+Q saved the geometry: {saved!r}")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()


def check_fleet(binary):
    """The fleet window: each host's row one item, read as its host, its total and its state,
    nothing of what it draws read apart; in the order given."""
    tag = "[fleet] "
    home = tempfile.mkdtemp(prefix="vantorel-atspi-")
    env = dict(os.environ, HOME=home)
    env.pop("SNAP_USER_COMMON", None)
    # Nothing listens on these ports: each host is awaited, each row says that it reconnects.
    hosts = ["localhost:1", "127.0.0.1:2"]
    program = subprocess.Popen([binary, "--fleet"] + hosts, env=env)
    try:
        frame = wait_for(lambda: find_frame(program.pid))
        if not check(frame is not None, tag + "the window is in the accessibility tree"):
            return
        check(frame.get_name() == "Fleet — Vantorel", tag + f"its name: {frame.get_name()!r}")

        def rows():
            items = [n for n, _ in walk(frame) if role(n) == Atspi.Role.LIST_ITEM]
            return items if len(items) == len(hosts) and all(
                "Reconnecting" in (n.get_description() or "") for n in items) else None

        items = wait_for(rows)
        if not check(items, tag + "a row per host, each saying that it reconnects"):
            return
        check([n.get_name() for n in items] == hosts,
              tag + f"rows named by their hosts, in order: {[n.get_name() for n in items]}")
        for item, host in zip(items, hosts):
            check(item.get_description() == f"Load: –, Reconnecting to {host}…",
                  tag + f"the row's total and state: {item.get_description()!r}")
            check(item.get_child_count() == 0, tag + "a row is read as one object")
            check(states(item).contains(Atspi.StateType.FOCUSABLE),
                  tag + "a row takes the keyboard focus")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()


def main():
    binary = sys.argv[1]
    for code in LANGUAGES:
        check_language(binary, code)
    check_fleet(binary)
    print(f"{passes} passed, {len(failures)} failed", flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
