#!/usr/bin/env python3
"""Checks every quoted #include of the product code against the rooms' rule
in docs/architecture.md (the table there is the rule: this script only reads
it), and that host_tool/ tests the platform only in files named for one.

    check-includes.py [ROOT]

Prints one line per breach and exits 1 when there is any; 0 otherwise.
"""
import fnmatch
import os
import re
import sys

GENERATED = {"commit_id.h"}
PLATFORM_TEST = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif)\b.*\b(_WIN32|_WIN64|WIN32|__linux__|__unix__|__APPLE__|_MSC_VER|__MINGW32__)\b")
PLATFORM_FILE = re.compile(r"(_win32|_posix|_x86)\.(cpp|h)$|^linux_files\.(cpp|h)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def read_rule(root):
    """{room folder: [allowed patterns]} from the table of docs/architecture.md."""
    rooms = {}
    with open(os.path.join(root, "docs", "architecture.md"), encoding="utf-8") as doc:
        for line in doc:
            cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
            if len(cells) != 3 or not re.fullmatch(r"`[a-z_/]+/`", cells[0]):
                continue
            allowed = re.findall(r"`([^`]+)`", cells[2])
            rooms[cells[0].strip("`")] = allowed
    if not rooms:
        raise SystemExit("check-includes: no rooms table in docs/architecture.md")
    return rooms


def room_of(path, rooms):
    """The longest room folder that holds the path, or None."""
    best = None
    for room in rooms:
        if path.startswith(room) and (best is None or len(room) > len(best)):
            best = room
    return best


def allowed(include, own, patterns):
    if include.startswith(own):
        return True
    for pattern in patterns:
        if pattern.endswith("/") and include.startswith(pattern):
            return True
        if fnmatch.fnmatchcase(include, pattern):
            return True
    return False


def breaches(root):
    rooms = read_rule(root)
    found = []
    for room in sorted(rooms):
        folder = os.path.join(root, room)
        for directory, _, names in os.walk(folder):
            for name in sorted(names):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")
                own = room_of(path, rooms)
                if own != room:
                    continue  # a file of a room nested in this one
                with open(os.path.join(root, path), encoding="utf-8") as source:
                    for number, line in enumerate(source, 1):
                        where = f"{path}:{number}"
                        match = INCLUDE.match(line)
                        if match:
                            include = match.group(1)
                            if include in GENERATED:
                                continue
                            target = room_of(include, rooms)
                            if target is None:
                                found.append(f"{where}: \"{include}\" names no room: include it by its path from the root")
                            elif not allowed(include, own, rooms[own]):
                                found.append(f"{where}: {own} may not include {include} (docs/architecture.md)")
                        if room.startswith("host_tool/") and not PLATFORM_FILE.search(name) and PLATFORM_TEST.match(line):
                            found.append(f"{where}: a platform test outside a file named for its platform")
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    found = breaches(root)
    for line in found:
        print(line)
    if found:
        print(f"check-includes: {len(found)} include(s) break the rooms' rule")
        return 1
    print("check-includes: every include follows the rooms' rule")
    return 0


if __name__ == "__main__":
    sys.exit(main())
