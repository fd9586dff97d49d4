#!/usr/bin/env python3
"""Checks the source tree's floors: each folder includes only its own floor and the floors below it
(core < data < services < features < app), and no two areas include each other, directly or round a circle.
An area is a floor's folder (core/gst, features/vouchers); under data/database each folder is an area of its own
(data/database/store, data/database/vouchers, ...), so the storage ground and the areas above it stay in order.
Screens (features/) hold no SQL text and reach nothing of data/tables, data/sql or a worker header
(`*_worker.h`, the executor forms) through their includes, followed through headers: they name records
(core/<area>/records.h) and watch handles (core/platform/watch_handle.h) and call the screens' forms of the
public query headers of data/database (SCREEN_STORAGE_EXCEPTIONS names the few that may). A screen never
shows an exception's own text: only the error-text function (features/common/error_text.cpp) reads what(). Only
the page kit (features/common) makes a title bar or a scroll area; screens take theirs from it. A screen area
includes no other screen area, only the kit: a screen opens another through its route
(features/common/routes.h), and what several areas share lives in the kit.

The readers of outside documents (core/import) stand in rooms in the order their data flows: the shared base
(cancelling, limits, text cutting), tables (delimited text, ZIP, XLSX, the value parsers), pdf, statements, bills,
gst, and on top the one list of readers the screens call (import_readers). A room includes only its own and the
rooms below it. A room is a folder (core/import/bills); a file still directly in core/import stands in the room its
name gives (IMPORT_ROOM_OF_NAME), and one whose name gives none is refused until it is given a room.

Usage: check_layers.py <src dir> [--graph]   (--graph prints the area-to-area include counts)
"""
import collections
import os
import re
import sys

FLOORS = ["core", "data", "services", "features", "app"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# A string literal that reads as SQL: a statement keyword, or a clause a screen would only write to query.
SQL_TEXT = re.compile(r'"[^"\n]*\b(SELECT|INSERT\s+INTO|INSERT\s+OR|DELETE\s+FROM|UPDATE\s+\w+\s+SET|WHERE|'
                      r'json_each|PRAGMA)\b[^"\n]*"')
# An exception's own text; screens word failures through the error-text function, its one reader.
WHAT = re.compile(r'(\.|->)\s*what\s*\(\s*\)')
ERROR_TEXT_HOME = "features/common/error_text.cpp"
# Raw literals in screens are patterns (the error texts' filter names SQL words to keep them off the screen).
RAW_LITERAL = re.compile(r'R"\((.*?)\)"')
# Storage a screen never reaches through its includes: it names records (core/<area>/records.h), holds watches
# (core/platform/watch_handle.h) and calls the screens' forms of data/database's public headers.
STORAGE_FOR_SCREENS = ("data/tables/", "data/sql/")
WORKER_HEADER = "_worker.h"
# The screens that may reach storage, and why.
SCREEN_STORAGE_EXCEPTIONS = {
    "features/common/error_text.cpp": "the error-text function words storage's own failures, so it names their types",
}
# Frames of a page (its title bar, its scrolling) are the page kit's: a screen asks the kit for them.
KIT_FRAME = re.compile(r'\bnew\s+(TitleBar|QScrollArea)\s*\(')
KIT_HOME = "features/common/"
# The rooms of core/import, lowest first. A file in a room includes files of its own room and the rooms below.
IMPORT = "core/import/"
IMPORT_ROOMS = ["base", "tables", "pdf", "statements", "bills", "gst", "readers"]
# The room of a file directly in core/import, by its name's beginning (the first that matches).
IMPORT_ROOM_OF_NAME = [
    ("import_cancel", "base"), ("import_limits", "base"), ("import_text", "base"),
    ("table_", "tables"), ("zip_", "tables"), ("zlib_", "tables"), ("xlsx_", "tables"), ("value_parsers", "tables"),
    ("pdf_", "pdf"),
    ("bank_statement_", "statements"), ("statement_", "statements"),
    ("bill_", "bills"), ("supplier_bill_", "bills"),
    ("gst_", "gst"),
    ("import_readers", "readers"),
]
# The operations on a company file are areas one folder deeper: the storage ground (store) and the areas above it.
DATABASE_AREAS = "data/database/"


def area(path):
    """A file's area: its floor's folder (core/accounting, features/vouchers), and under data/database the
    folder one deeper (data/database/store, data/database/vouchers), since each of those is an area of its own."""
    parts = path.split("/")
    if path.startswith(DATABASE_AREAS) and len(parts) > 3:
        return "/".join(parts[:3])
    return parts[0] if len(parts) < 3 else "/".join(parts[:2])


def floor(path):
    top = path.split("/")[0]
    return FLOORS.index(top) if top in FLOORS else len(FLOORS)


def import_room(path):
    """The room of a file under core/import (its folder, or for a file directly in core/import the room its name
    gives); "" for a file directly in core/import whose name gives none, None for a file outside core/import."""
    if not path.startswith(IMPORT):
        return None
    rest = path[len(IMPORT):].split("/")
    if len(rest) > 1:
        return rest[0]
    for start, room in IMPORT_ROOM_OF_NAME:
        if rest[0].startswith(start):
            return room
    return ""


def import_faults(path, included):
    """Faults of one include between files of core/import: a room includes only its own and the rooms below."""
    room, other = import_room(path), import_room(included)
    if room is None or other is None:
        return []
    faults = []
    for file, r in ((path, room), (included, other)):
        if r not in IMPORT_ROOMS:
            faults.append(f"{file} stands in no room of core/import ({', '.join(IMPORT_ROOMS)}): give it a folder "
                          "or a name check_layers.py knows")
    if not faults and IMPORT_ROOMS.index(other) > IMPORT_ROOMS.index(room):
        faults.append(f"{path} includes {included}: the {room} room includes only its own and lower rooms, "
                      f"and {other} stands above it")
    return faults


def storage_reached(path, includes):
    """The include chain from `path` to the first storage or worker header it reaches, followed through the
    source tree's headers; none when it reaches neither."""
    parent = {path: None}
    queue = collections.deque([path])
    while queue:
        current = queue.popleft()
        for included in includes.get(current, []):
            if included in parent:
                continue
            parent[included] = current
            if included.startswith(STORAGE_FOR_SCREENS) or included.endswith(WORKER_HEADER):
                chain = [included]
                while parent[chain[-1]] is not None:
                    chain.append(parent[chain[-1]])
                return chain[::-1]
            queue.append(included)
    return None


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if len(args) != 1 or not os.path.isdir(args[0]):
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    src = args[0]
    includes = {}
    edges = collections.Counter()
    faults = []
    for root, _, files in os.walk(src):
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.relpath(os.path.join(root, name), src)
            with open(os.path.join(src, path), encoding="utf-8", errors="replace") as f:
                text = f.read()
            path = path.replace(os.sep, "/")
            if not path.startswith(KIT_HOME):
                for number, line in enumerate(text.splitlines(), 1):
                    code = line.split("//", 1)[0]
                    made = KIT_FRAME.search(code)
                    if made:
                        faults.append(f"{path}:{number}: builds its own {made.group(1)}; the page kit gives it")
            if path.startswith("features/"):
                for number, line in enumerate(text.splitlines(), 1):
                    code = RAW_LITERAL.sub('""', line).split("//", 1)[0]
                    if SQL_TEXT.search(code):
                        faults.append(f"{path}:{number}: SQL text in a screen")
                    if path != ERROR_TEXT_HOME and WHAT.search(code):
                        faults.append(f"{path}:{number}: an exception's what() in a screen; word it through "
                                      "errorText or describeFailure")
            includes[path] = INCLUDE.findall(text)
            for included in includes[path]:
                if not os.path.exists(os.path.join(src, included)):
                    continue
                if floor(included) > floor(path):
                    faults.append(f"{path} includes {included}, a floor above it")
                for fault in import_faults(path, included):
                    if fault not in faults:
                        faults.append(fault)
                a, b = area(path), area(included)
                if a != b:
                    edges[(a, b)] += 1
                    if a.startswith("features/") and b.startswith("features/") and b + "/" != KIT_HOME:
                        faults.append(f"{path} includes {included}: screen areas share only the kit "
                                      "(features/common)")

    for path in sorted(includes):
        if path.startswith("features/") and path not in SCREEN_STORAGE_EXCEPTIONS:
            chain = storage_reached(path, includes)
            if chain:
                through = f" through {' -> '.join(chain[1:-1])}" if len(chain) > 2 else ""
                faults.append(f"{path} reaches {chain[-1]}{through}: screens include records, watch handles and "
                              "the public query headers, never storage or a worker header")

    graph = collections.defaultdict(set)
    for a, b in edges:
        graph[a].add(b)
    # Strongly connected areas (Tarjan): any with more than one member is a circle.
    index, low, stack, on_stack, counter = {}, {}, [], set(), [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            members = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                members.append(w)
                if w == v:
                    break
            if len(members) > 1:
                faults.append("include circle between " + ", ".join(sorted(members)))

    sys.setrecursionlimit(10000)
    for v in sorted(graph):
        if v not in index:
            visit(v)

    if "--graph" in sys.argv:
        for (a, b), n in sorted(edges.items()):
            print(f"{a} -> {b}  ({n})")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
