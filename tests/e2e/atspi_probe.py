"""Reads the program's window the way a screen reader does, over AT-SPI, and prints one
"PASS what" or "FAIL what" line per check.

  atspi_probe.py tree PID        roles, names, label relations and actions of every unit
  atspi_probe.py clock PID       the clock label's changes, as name-change events and as reads
  atspi_probe.py press-link PID  invokes the link bar's press action
"""
import re
import sys
import time

import pyatspi
from gi.repository import GLib

TITLE = "Pellowin - Velmora软件站|vel.test"
LINK = "Velmora软件站 \x1f(vel.test) 与你分享一切精品软件    | Velmora软件站分享 | 欢迎传播"
CLOCK = re.compile(r"^\d+年\d+月\d+日(\d+时(\d+分(\d+秒)?)?)?$")
CLOCK_AT_START = "现在标准时间"  # until the first tick
LABELS = ["设置闹钟时间：", "请设置", "年", "月", "日", "时", "分", "秒", "现在时间是：",
          "歌曲文件路径：", "闹钟歌曲选择："]
# The boxes from top to bottom, left to right, by the label that names each.
BOXES = ["年", "月", "日", "时", "分", "秒", "歌曲文件路径："]
BUTTONS = ["关于Velmora软件站", "最小化到系统托盘", "取消设置", "开启闹钟", "注销", "关机",
           "重启", "选择闹钟歌曲"]


def check(ok, what):
    print(("PASS " if ok else "FAIL ") + what, flush=True)
    return ok


def frame_of(pid):
    """The program's top-level accessible; None if it never shows on the bus."""
    end = time.monotonic() + 15
    while time.monotonic() < end:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == pid and app.childCount > 0:
                return app[0]
        time.sleep(0.2)
    return None


def descendants(acc):
    for child in acc:
        yield child
        yield from descendants(child)


def of_role(frame, role):
    return [a for a in descendants(frame) if a.getRole() == role]


def related(acc, relation):
    return [rel.getTarget(i) for rel in acc.getRelationSet() if rel.getRelationType() == relation
            for i in range(rel.getNTargets())]


def actions(acc):
    try:
        action = acc.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def extents(acc):
    return acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


def reading_order(accs):
    """Rows from the top, each from the left; a row holds what starts within half a height."""
    rows = []
    for acc in sorted(accs, key=lambda a: extents(a).y):
        box = extents(acc)
        if rows and box.y < rows[-1][0] + box.height // 2:
            rows[-1][1].append(acc)
        else:
            rows.append((box.y, [acc]))
    return [acc for _, row in rows for acc in sorted(row, key=lambda a: extents(a).x)]


def is_clock(name):
    return name == CLOCK_AT_START or CLOCK.match(name) is not None


def check_tree(frame):
    check(frame.getRole() == pyatspi.ROLE_FRAME and frame.name == TITLE,
          f"the window is a frame named by its title (got {frame.getRoleName()} '{frame.name}')")

    labels = of_role(frame, pyatspi.ROLE_LABEL)
    names = [a.name for a in labels]
    clocks = [n for n in names if is_clock(n)]
    check(sorted(n for n in names if not is_clock(n)) == sorted(LABELS) and len(clocks) == 1,
          f"the labels read as their captions and the clock as a date and time (got {names})")

    boxes = reading_order(of_role(frame, pyatspi.ROLE_TEXT))
    got = [a.name for a in boxes]
    check(got == BOXES, f"the text boxes are named by their labels, {BOXES} (got {got})")
    for box, name in zip(boxes, BOXES):
        by = related(box, pyatspi.RELATION_LABELLED_BY)
        back = [related(label, pyatspi.RELATION_LABEL_FOR) for label in by]
        check(len(by) == 1 and by[0].getRole() == pyatspi.ROLE_LABEL and by[0].name == name and
              back == [[box]],
              f"box '{name}' is labelled by the label '{name}', which is the label for it "
              f"(labelled by {[(a.getRoleName(), a.name) for a in by]})")

    buttons = of_role(frame, pyatspi.ROLE_PUSH_BUTTON)
    got = sorted((a.name, "Press" in actions(a)) for a in buttons)
    check(got == sorted((n, True) for n in BUTTONS),
          f"the buttons read as their captions and can be pressed (got {got})")

    links = of_role(frame, pyatspi.ROLE_LINK)
    got = [(a.name, actions(a)) for a in links]
    check(len(links) == 1 and links[0].name == LINK and press_index(links[0]) is not None,
          f"the link bar is a link named by its caption, with a press action (got {got})")


def press_index(acc):
    for i, name in enumerate(actions(acc)):
        if name.lower() in ("press", "click"):
            return i
    return None


def check_clock(frame):
    clock = next((a for a in of_role(frame, pyatspi.ROLE_LABEL) if is_clock(a.name)), None)
    if not check(clock is not None, "there is a clock label to watch"):
        return
    first = clock.name
    seen = []

    def on_name(event):
        if event.source == clock:
            # The event carries the new name into the source's cached one.
            seen.append(event.source.name)

    pyatspi.Registry.registerEventListener(on_name, "object:property-change:accessible-name")
    GLib.timeout_add(3000, pyatspi.Registry.stop)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(on_name, "object:property-change:accessible-name")
    later = clock.name
    check(later != first and CLOCK.match(later),
          f"reading the clock label again later gives a new time ('{first}', then '{later}')")
    check(len(seen) >= 2 and all(CLOCK.match(n) for n in seen) and len(set(seen)) == len(seen),
          f"each change of the clock label is announced as a name change with the new time "
          f"(announced {seen} in 3 s)")


def press_link(frame):
    links = [a for a in of_role(frame, pyatspi.ROLE_LINK) if press_index(a) is not None]
    check(len(links) == 1 and links[0].queryAction().doAction(press_index(links[0])),
          "the link's press action is accepted")


def main():
    command, pid = sys.argv[1], int(sys.argv[2])
    frame = frame_of(pid)
    if not check(frame is not None, f"the program (pid {pid}) is on the accessibility bus"):
        return
    {"tree": check_tree, "clock": check_clock, "press-link": press_link}[command](frame)


main()
