#!/usr/bin/python3
"""Reads the running veltrim window through AT-SPI, as a screen reader does, and operates it.

Writes the accessible tree (role, name, value and the states that matter, per node) to --tree,
then checks the controls a user needs by their role and name, sets the polling rate through the
slider's Value interface, selects the headset with its row's action and toggles "Speaker mute"
with its checkbox's action. Each operation must reach the device: the stand-in library's request
log (--log) shows the "set" it made. Last, the stored profile's edit badge opens the editor, a
dialog with a title.
"""

import argparse
import json
import sys
import time

import pyatspi

TIMEOUT = 60


def fail(message):
    print("atspi_check: FAILED: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, condition, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            result = condition()
        except Exception:  # the tree changes under us while the window rebuilds
            result = None
        if result:
            return result
        time.sleep(0.2)
    fail("timed out waiting for " + what)


def children(node):
    try:
        node.clearCache()
    except Exception:
        pass
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield child


def value_of(node):
    try:
        value = node.queryValue()
    except NotImplementedError:
        value = None
    if value is not None:
        return ("%g" % value.currentValue), value
    try:
        text = node.queryText()
        content = text.getText(0, -1)
        if content:
            return content, None
    except NotImplementedError:
        pass
    return None, None


def states(node):
    state = node.getState()
    shown = []
    for name, flag in (("selected", pyatspi.STATE_SELECTED), ("checked", pyatspi.STATE_CHECKED),
                       ("focused", pyatspi.STATE_FOCUSED), ("modal", pyatspi.STATE_MODAL)):
        if state.contains(flag):
            shown.append(name)
    return shown


def describe(node):
    text, value = value_of(node)
    line = '%s "%s"' % (node.getRoleName(), node.name)
    if text is not None:
        line += " value=" + text
        if value is not None:
            line += " (%g..%g)" % (value.minimumValue, value.maximumValue)
    elif node.description and node.getRoleName() != "application":
        # What a button or a list shows (a colour, the choice of a combo box).
        line += ' description="%s"' % node.description
    marks = states(node)
    if marks:
        line += " [" + ", ".join(marks) + "]"
    return line


def visible(node):
    return node.getState().contains(pyatspi.STATE_VISIBLE)


def dump(node, depth=0, lines=None):
    lines = [] if lines is None else lines
    lines.append("  " * depth + describe(node))
    for child in children(node):
        # What is hidden (a section the mode does not offer, a spinner) a reader does not see.
        if visible(child):
            dump(child, depth + 1, lines)
    return lines


def find_all(node, role=None, name=None):
    found = []
    for child in children(node):
        if (role is None or child.getRoleName() == role) and (name is None or child.name == name):
            found.append(child)
        found.extend(find_all(child, role, name))
    return found


def find(node, role, name):
    matches = find_all(node, role, name)
    return matches[0] if matches else None


def act(node, wanted):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    for i, name in enumerate(names):
        if name.lower() == wanted.lower():
            action.doAction(i)
            return
    fail('%s has no action "%s" (it has %s)' % (describe(node), wanted, names))


def requests(log):
    try:
        with open(log, encoding="utf-8") as lines:
            return [json.loads(line) for line in lines if line.strip()]
    except FileNotFoundError:
        return []


def sent(log, export, args):
    return any(r.get("export") == export and r.get("args") == args for r in requests(log))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--tree", required=True)
    parser.add_argument("--pid", type=int, required=True)
    options = parser.parse_args()

    desktop = pyatspi.Registry.getDesktop(0)

    def application():
        for app in children(desktop):
            if app.get_process_id() == options.pid:
                return app
        return None

    app = wait_for("the program on the accessibility bus", application)
    # The window with its devices: the peripherals list holds the three demo devices.
    peripherals = wait_for(
        "the peripherals list",
        lambda: next((n for n in find_all(app, "list", "Peripherals")
                      if len(find_all(n, "list item")) >= 3), None))
    wait_for("the polling rate slider", lambda: find(app, "slider", "Polling rate"))
    time.sleep(0.5)
    tree = dump(app)

    expected = [
        ("push button", "Minimize"), ("push button", "Maximize"), ("push button", "Close"),
        ("push button", "Refresh"), ("push button", "New Profile"),
        ("list item", "Vireo Strike GEN 1"),
        ("combo box", "Lighting mode"), ("slider", "Polling rate"), ("slider", "DPI stage 2"),
        ("push button", "DPI stage 2 colour"),
        ("list item", "Gaming"), ("push button", "Edit Gaming"),
    ]
    for role, name in expected:
        if find(app, role, name) is None:
            fail('no %s "%s" in the tree:\n%s' % (role, name, "\n".join(tree)))
    rows = find_all(peripherals, "list item")
    if [r.name for r in rows] != ["Vireo Strike GEN 1", "Grandstand Lattice Keys",
                                  "Ember Chorus GEN 2"]:
        fail("the rows are %s" % [r.name for r in rows])
    if "selected" not in states(rows[0]) or "selected" in states(rows[2]):
        fail("the first row alone should be selected: %s" % [describe(r) for r in rows])

    operated = []
    # The polling rate, set through the slider's Value interface.
    slider = find(app, "slider", "Polling rate")
    _, value = value_of(slider)
    target = value.minimumValue if value.currentValue != value.minimumValue else value.maximumValue
    value.currentValue = target
    rate = "%d" % target
    wait_for("the polling rate %s to reach the mouse" % rate,
             lambda: sent(options.log, "MousePollingRate", ["258a:4401", "set", rate]))
    wait_for("the slider to show %s" % rate,
             lambda: value_of(find(app, "slider", "Polling rate"))[0] == rate)
    operated.append('slider "Polling rate" set to %s: MousePollingRate set %s sent' % (rate, rate))

    # The headset chosen with its row's action, then its speaker muted with the checkbox's.
    act(rows[2], "Press")
    mute = wait_for("the headset page", lambda: find(app, "check box", "Speaker mute"))
    was = "checked" in states(mute)
    act(mute, "Toggle")
    wanted = 0 if was else 1
    wait_for("the mute to reach the headset",
             lambda: sent(options.log, "Headset", ["set", "mute", wanted]))
    wait_for("the checkbox to show it",
             lambda: ("checked" in states(find(app, "check box", "Speaker mute"))) != was)
    operated.append('row "Ember Chorus GEN 2" pressed, check box "Speaker mute" toggled to %s: '
                    "Headset set mute %d sent" % ("checked" if not was else "unchecked", wanted))

    # What the toggle changed is told in the undo notice, which a screen reader reads as an alert.
    change = "Speaker mute: %s -> %s" % (("on", "off") if was else ("off", "on"))
    wait_for("the undo notice as an alert named by the change",
             lambda: find(app, "alert", change))
    operated.append('alert "%s" shown' % change)

    # The profile editor opened with the chip's edit badge: a dialog named by its title.
    act(find(app, "push button", "Edit Gaming"), "Press")
    dialog = wait_for("the profile editor", lambda: find(app, "dialog", None))
    if not dialog.name:
        fail("the editor's dialog has no name: %s" % describe(dialog))
    operated.append('button "Edit Gaming" pressed: dialog "%s" shown' % dialog.name)

    time.sleep(0.5)
    after = dump(app)
    with open(options.tree, "w", encoding="utf-8") as out:
        out.write("\n".join(tree) + "\n\n" + "\n".join(operated) + "\n\nAfterwards:\n" +
                  "\n".join(after) + "\n")
    print("\n".join(tree))
    print("\n".join(operated))
    print("atspi_check: the tree was read and two controls were operated through AT-SPI")


if __name__ == "__main__":
    main()
