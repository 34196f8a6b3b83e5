"""Reads the title bars the window program draws itself on a Wayland
compositor that draws none, through AT-SPI (python3-pyatspi), and works
them as a user would: the main window offers minimize and close, the About
box close alone, neither maximize; each caption stands whole before its
buttons; About from the Help menu shows the box and its close button hides
it again.
   title-bars.py   (run by wayland.sh, with the program running)"""
import sys
import time

import pyatspi

from atspi_tree import walk

OFFERED = {"Morvane": ["Minimize", "Close"], "About": ["Close"]}
NEVER = ("maximize", "restore", "full screen", "fullscreen")


def wait_for(what, seconds=20):
    deadline = time.time() + seconds
    while time.time() < deadline:
        found = what()
        if found:
            return found
        time.sleep(0.2)
    return None


def application(name="Ruvelt"):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        child = desktop.getChildAtIndex(index)
        if child is not None and child.name == name:
            return child
    return None


def shown_window(app, name):
    for index in range(app.childCount):
        window = app.getChildAtIndex(index)
        if window is not None and window.name == name and window.getState().contains(pyatspi.STATE_SHOWING):
            return window
    return None


def press(node):
    actions = node.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    actions.doAction(names.index("Press") if "Press" in names else 0)


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    return box.x, box.y, box.width, box.height


def title_bar_failures(window, name):
    nodes = list(walk(window))
    buttons = {node.name: node for node in nodes if node.getRoleName() == "push button"}
    failures = []
    for wanted in OFFERED[name]:
        if wanted not in buttons:
            failures.append(f"{name}: no {wanted} button (buttons: {sorted(buttons)})")
    for offered in buttons:
        if any(word in offered.lower() for word in NEVER):
            failures.append(f"{name}: offers {offered!r}")
    caption = next((node for node in nodes if node.getRoleName() == "label" and node.name == name), None)
    if caption is None:
        failures.append(f"{name}: no caption label reading {name!r}")
    elif OFFERED[name][0] in buttons:
        cx, cy, cw, ch = extents(caption)
        bx = extents(buttons[OFFERED[name][0]])[0]
        if cx + cw > bx:
            failures.append(f"{name}: the caption ({cx}+{cw}) runs under its first button (at {bx})")
    return failures


app = wait_for(application)
if app is None:
    sys.exit("FAIL: no application named Ruvelt on the accessibility bus")
main = wait_for(lambda: shown_window(app, "Morvane"))
if main is None:
    sys.exit("FAIL: the main window is not in the tree")
failures = title_bar_failures(main, "Morvane")

about_item = next((node for node in walk(main) if node.getRoleName() == "menu item" and node.name == "About"), None)
if about_item is None:
    sys.exit("FAIL: no menu item About")
press(about_item)
about = wait_for(lambda: shown_window(app, "About"))
if about is None:
    failures.append("Help, About showed no About box")
else:
    failures += title_bar_failures(about, "About")
    close = next(node for node in walk(about) if node.getRoleName() == "push button" and node.name == "Close")
    press(close)
    if wait_for(lambda: shown_window(app, "About") is None) is None:
        failures.append("the About box's close button left it shown")

if failures:
    print("\n".join("FAIL: " + failure for failure in failures), file=sys.stderr)
    sys.exit(1)
print("title bars: minimize and close on the main window, close on the About box, no maximize; captions whole")
