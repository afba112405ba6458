#!/usr/bin/python3
"""Reads the viewer's folder tree and file list over AT-SPI, as Orca does.

Usage: atspi_check.py VIEWER REPORT
Runs inside a D-Bus session on an X display. Starts the viewer on the
report, finds both trees by their names, checks their rows, names,
headers and check states, ticks a file through its Toggle action and waits
for the checked state change to be announced, then moves the focus to a
folder through its SetFocus action and waits for the focus event; every
tool-bar button must read out a Russian name.
"""
import os
import re
import signal
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

FILE_COLUMNS = ["Name", "Size", "Create", "Update", "Access", "Type"]
FOLDER_TREE, FILE_LIST = "Папки", "Файлы"
BUTTON_ROLES = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON)
RUSSIAN_NAME = re.compile(r"^[А-ЯЁ][А-Яа-яЁё .,]*$")


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def app_of(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            pass
    return None


def walk(root, into):
    """Every object from root down, depth first; into(acc) says whether to go below acc."""
    stack = [root]
    while stack:
        acc = stack.pop()
        if acc is None:
            continue
        yield acc
        if into(acc):
            stack.extend(acc.getChildAtIndex(i) for i in range(acc.childCount))


def table_of(acc):
    try:
        return acc.queryTable()
    except NotImplementedError:
        return None


def tables(root):
    """The objects with a Table interface, without walking into them."""
    return [(acc, table) for acc in walk(root, lambda a: table_of(a) is None) if (table := table_of(acc))]


def tool_bar_buttons(root):
    """The showing buttons of every tool bar below root."""
    bars = [acc for acc in walk(root, lambda a: table_of(a) is None) if acc.getRole() == pyatspi.ROLE_TOOL_BAR]
    buttons = (bar.getChildAtIndex(i) for bar in bars for i in range(bar.childCount))
    return [b for b in buttons if b is not None and b.getRole() in BUTTON_ROLES
            and b.getState().contains(pyatspi.STATE_SHOWING)]


def trees(pid):
    """(folder tree, file list) once the folder tree shows rows, else None."""
    app = app_of(pid)
    if app is None:
        return None
    folder = files = None
    for acc, table in tables(app):
        if acc.name == FOLDER_TREE and table.nRows > 0:
            folder = (acc, table)
        elif acc.name == FILE_LIST:
            files = (acc, table)
    return (folder, files) if folder and files else None


def wait_for(what, probe, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            result = probe()
        except Exception:  # the bus may answer half-built objects at first
            result = None
        if result:
            return result
        time.sleep(0.5)
    fail("timed out waiting for " + what)


def state_names(acc):
    states = acc.getState()
    return {name for name, s in (("checkable", pyatspi.STATE_CHECKABLE), ("checked", pyatspi.STATE_CHECKED),
                                 ("expandable", pyatspi.STATE_EXPANDABLE), ("expanded", pyatspi.STATE_EXPANDED),
                                 ("focused", pyatspi.STATE_FOCUSED), ("selected", pyatspi.STATE_SELECTED))
            if states.contains(s)}


def actions(acc):
    action = acc.queryAction()
    return [action.getName(i) for i in range(action.nActions)]


def checkable(acc):
    # Qt 6.4's bridge does not pass the checkable state on; the Toggle
    # action, which Orca also looks for, says it.
    return "checkable" in state_names(acc) or "Toggle" in actions(acc)


def do_action(acc, name):
    action = acc.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if name not in names:
        fail("%r offers no %s action, only %s" % (acc.name, name, names))
    action.doAction(names.index(name))


def is_cell(event, name, tree):
    source = event.source
    return source is not None and source.name == name and source.parent is not None and source.parent.name == tree


def wait_for_event(kind, matches, trigger, seconds=10):
    """Registers for kind, runs trigger, and waits until an event matches."""
    seen = []

    def listener(event):
        if matches(event):
            seen.append(event)
            pyatspi.Registry.stop()

    pyatspi.Registry.registerEventListener(listener, kind)
    GLib.timeout_add(100, lambda: trigger() and False)
    GLib.timeout_add(seconds * 1000, lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(listener, kind)
    return seen


def main():
    viewer, report = sys.argv[1:3]
    pyatspi.Registry.getDesktop(0)  # starts the accessibility bus before the viewer looks for it
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    proc = subprocess.Popen([viewer, report], env=env)
    try:
        check(proc.pid)
    finally:
        proc.send_signal(signal.SIGKILL)  # unsaved marks would ask before closing
        proc.wait()


def check(pid):
    (folder, folder_table), (files, files_table) = wait_for("the folder tree", lambda: trees(pid), 90)

    # The folder tree: named, checkable folders, the report root first.
    root = folder_table.getAccessibleAt(0, 0)
    print("folder tree: %s, %d rows; root %r %s" % (folder.getRoleName(), folder_table.nRows, root.name,
                                                    sorted(state_names(root))), flush=True)
    if folder.getRole() not in (pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE):
        fail("folder tree has role " + folder.getRoleName())
    for row in range(folder_table.nRows):
        cell = folder_table.getAccessibleAt(row, 0)
        if not cell.name or not checkable(cell):
            fail("folder row %d: name %r, states %s, actions %s" % (row, cell.name, state_names(cell), actions(cell)))
        if folder.getChildAtIndex(row).name != cell.name or cell.getIndexInParent() != row:
            fail("folder row %d is not child %d of the tree" % (row, row))
    if "expandable" not in state_names(root):
        fail("the report root shows no expandable state")

    # Focusing a folder through its SetFocus action lists its files.
    for row in range(folder_table.nRows):
        if files_table.nRows > 0:
            break
        do_action(folder_table.getAccessibleAt(row, 0), "SetFocus")
        end = time.monotonic() + 10
        while files_table.nRows == 0 and time.monotonic() < end:
            time.sleep(0.3)
    if files_table.nRows == 0:
        fail("no folder lists a file")

    # The file list: the captions as column headers, one named row per file.
    if files_table.nColumns != len(FILE_COLUMNS):
        fail("file list has %d columns" % files_table.nColumns)
    headers = [files_table.getColumnHeader(c).name for c in range(files_table.nColumns)]
    if headers != FILE_COLUMNS:
        fail("file list headers %s" % headers)
    names = [files_table.getAccessibleAt(r, 0).name for r in range(files_table.nRows)]
    print("file list: %d rows, first %s" % (len(names), names[:3]), flush=True)
    if not all(names) or len(set(names)) != len(names):
        fail("file names empty or repeated: %s" % names)
    size = files_table.getAccessibleAt(0, 1)
    if not size.name or checkable(size):
        fail("size cell %r %s" % (size.name, state_names(size)))

    # A tick through the Toggle action is announced on the file's cell.
    cell = files_table.getAccessibleAt(0, 0)
    was = "checked" in state_names(cell)
    seen = wait_for_event("object:state-changed:checked",
                          lambda e: is_cell(e, names[0], FILE_LIST),
                          lambda: do_action(cell, "Toggle"))
    if not seen:
        fail("no checked state change for %r" % names[0])
    now = "checked" in state_names(files_table.getAccessibleAt(0, 0))
    print("toggled %r: checked %s -> %s, announced %d" % (names[0], was, now, seen[0].detail1), flush=True)
    if now == was or bool(seen[0].detail1) != now:
        fail("the tick did not change the state it announced")

    # Moving the focus to a row says which row has it.
    target = folder_table.getAccessibleAt(1, 0)
    seen = wait_for_event("object:state-changed:focused",
                          lambda e: e.detail1 == 1 and is_cell(e, target.name, FOLDER_TREE),
                          lambda: do_action(target, "SetFocus"))
    if not seen:
        fail("no focus event for %r" % target.name)
    print("focus announced on %r" % target.name, flush=True)

    # Every tool-bar button says what it does, in Russian.
    buttons = tool_bar_buttons(app_of(pid))
    print("tool-bar buttons: %s" % [b.name for b in buttons], flush=True)
    if len(buttons) < 10:
        fail("only %d tool-bar buttons found" % len(buttons))
    unnamed = [b.name for b in buttons if not RUSSIAN_NAME.match(b.name or "")]
    if unnamed:
        fail("tool-bar buttons without a Russian name: %s" % unnamed)
    print("PASS", flush=True)


if __name__ == "__main__":
    main()
