#!/usr/bin/env python3
"""The include graph of the program's units and its cycles.

A unit is a header and its .cpp taken together (core/MainFrm.h + core/MainFrm.cpp
is the unit core/MainFrm). A private header (name_p.h) holds the internals of the
unit whose header it includes first, and counts as part of that unit
(dataset/clientdataset_p.h belongs to dataset/clientdataset). An edge A -> B means a file of unit A includes a
header of unit B with #include "...". Includes are resolved the way the build
resolves them: against platform/ and the source root. Generated files (ui_*.h,
moc_*.cpp) and system headers are left out.

The layers point one way: bills -> core -> platform, updater -> platform, and
the template generator in Report/ -> platform; inside platform, db/, dataset/,
settings/ and system/ never include ui/. An include against that direction is
reported as a layer breach and fails the check as a cycle does.

Usage:
  python3 scripts/include-cycles.py            cycles and layer breaches; exit status 1 when any
  python3 scripts/include-cycles.py --edges    every edge between units too
  python3 scripts/include-cycles.py --tests    also read tests/ (left out by default)

Run it from anywhere; it reads the checkout it lives in.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SEARCH = [os.path.join(ROOT, "platform"), ROOT]
FOLDERS = ["platform", "core", "bills", "updater", "Report"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc")


def unit_of(path):
    rel = os.path.relpath(path, ROOT)
    return os.path.splitext(rel)[0].replace(os.sep, "/")


def resolve(name, including_dir):
    for base in [including_dir] + SEARCH:
        p = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(p):
            return p
    return None


def source_files(folders):
    for folder in folders:
        top = os.path.join(ROOT, folder)
        for dirpath, dirnames, filenames in os.walk(top):
            dirnames[:] = [d for d in dirnames if not d.startswith("build")]
            for f in filenames:
                if f.endswith(SOURCE_EXT):
                    yield os.path.join(dirpath, f)


def includes(path):
    with open(path, encoding="utf-8", errors="replace") as fh:
        for line in fh:
            m = INCLUDE.match(line)
            if m:
                target = resolve(m.group(1), os.path.dirname(path))
                if target is not None:  # None: generated (ui_*.h, moc_*.cpp) or outside the tree
                    yield target


def owner_unit(path):
    """The unit a file counts in; a private header counts in the unit it opens."""
    if path.endswith("_p.h"):
        for target in includes(path):
            return unit_of(target)
    return unit_of(path)


def graph(folders):
    edges = {}
    for path in source_files(folders):
        u = owner_unit(path)
        edges.setdefault(u, set())
        for target in includes(path):
            v = owner_unit(target)
            if v != u:
                edges[u].add(v)
    return edges


def strongly_connected(edges):
    """Tarjan's algorithm, iterative; returns the components with more than one unit."""
    index, low, on_stack, stack, out = {}, {}, set(), [], []
    counter = [0]
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, it = work[-1]
            advanced = False
            for nxt in it:
                if nxt not in index:
                    index[nxt] = low[nxt] = counter[0]
                    counter[0] += 1
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(sorted(edges.get(nxt, ())))))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                comp = []
                while True:
                    w = stack.pop()
                    on_stack.discard(w)
                    comp.append(w)
                    if w == node:
                        break
                if len(comp) > 1:
                    out.append(sorted(comp))
    return out


# What each top folder may include besides itself.
LAYERS = {
    "platform": set(),
    "core": {"platform"},
    "bills": {"core", "platform"},
    "updater": {"platform"},
    "Report": {"platform"},
}
PLATFORM_BELOW_UI = {"db", "dataset", "settings", "system"}


def layer_breaches(edges):
    out = []
    for u in sorted(edges):
        top_u = u.split("/")[0]
        for v in sorted(edges[u]):
            top_v = v.split("/")[0]
            if top_u in LAYERS and top_v != top_u and top_v not in LAYERS[top_u]:
                out.append((u, v))
            elif (top_u == top_v == "platform" and u.split("/")[1] in PLATFORM_BELOW_UI
                  and v.split("/")[1] == "ui"):
                out.append((u, v))
    return out


def main(argv):
    folders = FOLDERS + (["tests"] if "--tests" in argv else [])
    edges = graph(folders)
    if "--edges" in argv:
        for u in sorted(edges):
            for v in sorted(edges[u]):
                print(f"{u} -> {v}")
    cycles = strongly_connected(edges)
    for comp in cycles:
        members = set(comp)
        print("cycle: " + ", ".join(comp))
        for u in comp:
            for v in sorted(edges[u] & members):
                print(f"    {u} -> {v}")
    breaches = layer_breaches(edges)
    for u, v in breaches:
        print(f"layer breach: {u} -> {v}")
    print(f"{len(edges)} units, {sum(len(e) for e in edges.values())} edges, "
          f"{len(cycles)} cycle(s), {len(breaches)} layer breach(es)")
    return 1 if cycles or breaches else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
