"""Reads the window program's accessibility tree as a screen reader does,
through AT-SPI (python3-pyatspi), and checks every text of both windows and
where each window is said to stand: a screen reader's mouse review and a
magnifier take those extents for the screen's own pixels.
   accessibility.py [APPLICATION-NAME [WINDOW=X,Y,WIDTH,HEIGHT]...]
   (run by accessibility.sh, with the windows' client rectangles from X)"""
import sys
import time

import pyatspi

from atspi_tree import walk


def find_application(name, seconds=20):
    deadline = time.time() + seconds
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            application = desktop.getChildAtIndex(index)
            if application is not None and application.name == name:
                return application
        time.sleep(0.2)
    sys.exit(f"FAIL: no application named {name} on the accessibility bus")


def frames(application, seconds=20):
    """The top-level windows by name, once both are in the tree."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        found = {application.getChildAtIndex(i).name: application.getChildAtIndex(i)
                 for i in range(application.childCount)}
        if {"Morvane", "About"} <= found.keys():
            return found
        time.sleep(0.2)
    sys.exit(f"FAIL: the windows in the tree are {sorted(found)}")


application = find_application(sys.argv[1] if len(sys.argv) > 1 else "Ruvelt")
windows = frames(application)
failures = []

expected_roles = {"Morvane": "frame", "About": "dialog"}
for name, role in expected_roles.items():
    if windows[name].getRoleName() != role:
        failures.append(f"the window {name} has the role {windows[name].getRoleName()}, not {role}")

expected = {
    "Morvane": [("label", "Image Quality"), ("label", "%"), ("image", "Preview"),
                ("push button", "Load"), ("push button", "Convert")],
    "About": [("label", "Product Name"), ("label", ": Ruvelt (Morvane)"), ("label", "Version"),
              ("label", ": 1a"), ("label", "Copyright"), ("label", ": Kestrowe"),
              ("label", "Comments"), ("label", ": Alpha Version Still buggy need Feedback"),
              ("label", "on any problems so please email me at"), ("image", "Program icon"),
              ("push button", "OK")],
}
for window, wanted in expected.items():
    seen = [(node.getRoleName(), node.name) for node in walk(windows[window])]
    for item in wanted:
        if item not in seen:
            failures.append(f"{window}: no {item[0]} named {item[1]!r} (the tree holds {seen})")
    labels = [name for role, name in seen if role == "label"]
    if any(not name for name in labels):
        failures.append(f"{window}: a label without a name: {labels}")
    if window == "About":
        for prefix in ("Email: ", "Website: "):
            if not any(name.startswith(prefix) for name in labels):
                failures.append(f"About: no label reading {prefix!r}...")

# The quality box is labelled by "Image Quality".
quality = next((node for node in walk(windows["Morvane"]) if node.getRoleName() == "label"
                and node.name == "Image Quality"), None)
if quality is not None:
    targets = [relation.getTarget(0) for relation in quality.getRelationSet()
               if relation.getRelationType() == pyatspi.RELATION_LABEL_FOR]
    if not any(target is not None and target.getRoleName() == "combo box" for target in targets):
        failures.append("the label Image Quality labels no combo box")
# ...and the quality box says so itself, where a screen reader looks for it.
combo = next((node for node in walk(windows["Morvane"]) if node.getRoleName() == "combo box"), None)
if combo is None:
    failures.append("Morvane: no combo box")
else:
    labels = [relation.getTarget(0) for relation in combo.getRelationSet()
              if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY]
    if not any(label is not None and label.name == "Image Quality" for label in labels):
        failures.append("the quality box is not labelled by Image Quality")

# Each window's extents on the screen are its client rectangle.
for argument in sys.argv[2:]:
    name, rect = argument.split("=")
    wanted = tuple(int(value) for value in rect.split(","))
    box = windows[name].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if (box.x, box.y, box.width, box.height) != wanted:
        failures.append(f"the window {name} is said to stand at {(box.x, box.y, box.width, box.height)}, "
                        f"the screen has it at {wanted}")

if failures:
    print("\n".join("FAIL: " + failure for failure in failures), file=sys.stderr)
    sys.exit(1)
print("accessibility tree: both windows and every text named")
