#!/usr/bin/env python3
"""Fails when the project's own files include each other in a circle.

Reads every #include "..." of the C and C++ files of the source folder
(those git tracks or would track; where there is no git, every one outside
hidden and build folders). A header and the .cpp files that implement it
are one unit: a.cpp and its platform halves a_posix.cpp, a_win.cpp belong
to a.h beside them (the longest such name wins), and so does a_internal.h,
the private header those files share. A unit that reaches itself again
through the includes of other units is a circle, which this prints, one
line per circle with the includes that make it, and then exits 1.

An include is looked up the way the compiler looks up a quoted one here:
beside the including file first, then from the source folder (each layer's
include root is a link to its folder there). Includes of files that are
not in the source folder (generated or system headers) are left out.

Usage: include_cycles.py [SOURCE_FOLDER]   (default: two folders up)
"""

import os
import re
import subprocess
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")
HEADER_SUFFIXES = (".h", ".hpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
# What may hide an include line or look like one: comments, and raw string
# literals (a test's source text). Plain string and character literals are
# matched only so that a "/*" or "//" inside one is not taken for a comment.
HIDING = re.compile(
    r'(?P<raw>(?<![\w])(?:u8|u|U|L)?R"(?P<delim>[^()\\\s"]{0,16})\(.*?\)(?P=delim)")'
    r'|(?P<string>"(?:\\.|[^"\\\n])*")'
    r"|(?P<char>'(?:\\.|[^'\\\n])+')"
    r"|(?P<comment>//[^\n]*|/\*.*?\*/)",
    re.DOTALL)


def without_comments(text):
    """`text` with its comments and raw string literals blanked, their line
    breaks kept, so that only real include lines start a line with #."""
    def blank(match):
        if match.lastgroup in ("string", "char"):
            return match.group(0)
        return "\n" * match.group(0).count("\n")
    return HIDING.sub(blank, text)


def source_files(root):
    """The C and C++ files git tracks or would track, as paths relative to
    root with '/'."""
    try:
        listed = subprocess.run(
            ["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
            check=True, capture_output=True).stdout.decode("utf-8")
        paths = [p for p in listed.split("\0") if p]
    except (OSError, subprocess.CalledProcessError):
        # A source tree without git (an unpacked archive): walk it, leaving
        # out hidden folders and build folders, which hold copies and links.
        paths = []
        for folder, subfolders, files in os.walk(root):
            subfolders[:] = [d for d in subfolders
                             if not d.startswith(".") and not d.startswith("build")]
            for name in files:
                paths.append(os.path.relpath(os.path.join(folder, name), root)
                             .replace(os.sep, "/"))
    # A file deleted but not yet committed is listed by git and not there.
    return sorted(p for p in paths
                  if p.endswith(SOURCE_SUFFIXES) and os.path.isfile(os.path.join(root, p)))


def unit_of(path, headers):
    """The unit a file belongs to: a header is its own; a.cpp, a_posix.cpp,
    a_win.cpp and a_internal.h belong to a.h in the same folder if it
    exists."""
    stem, suffix = os.path.splitext(path)
    folder, name = os.path.split(stem)
    if suffix in HEADER_SUFFIXES:
        # a_internal.h: what a.h's own files share and nobody else includes.
        if name.endswith("_internal") and name[:-len("_internal")] != "":
            public = os.path.join(folder, name[:-len("_internal")]).replace(os.sep, "/")
            if public in headers:
                return public
        return stem
    best = None
    for header_stem in headers:
        header_folder, header_name = os.path.split(header_stem)
        if header_folder != folder:
            continue
        if name == header_name or name.startswith(header_name + "_"):
            if best is None or len(header_name) > len(os.path.split(best)[1]):
                best = header_stem
    return best if best is not None else stem


def resolve(including, target, known):
    beside = os.path.normpath(
        os.path.join(os.path.dirname(including), target)).replace(os.sep, "/")
    if beside in known:
        return beside
    from_root = os.path.normpath(target).replace(os.sep, "/")
    if from_root in known:
        return from_root
    return None


def include_graph(root):
    """unit -> {included unit: (file, included file)}, the first file pair
    that makes each edge, to name it when printing a circle."""
    files = source_files(root)
    known = set(files)
    headers = {os.path.splitext(p)[0] for p in files if p.endswith(HEADER_SUFFIXES)}
    graph = {}
    for path in files:
        unit = unit_of(path, headers)
        edges = graph.setdefault(unit, {})
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = without_comments(f.read())
        for target in INCLUDE.findall(text):
            found = resolve(path, target, known)
            if found is None:
                continue
            other = unit_of(found, headers)
            if other != unit:
                edges.setdefault(other, (path, found))
                graph.setdefault(other, {})
    return graph


def strongly_connected(graph):
    """Tarjan's components, without recursion."""
    index, low, on_stack, stack, components = {}, {}, set(), [], []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph[child]))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                components.append(sorted(component))
    return components


def shortest_cycle(graph, start, members):
    """The shortest circle from start back to start inside one component."""
    previous = {start: None}
    queue = [start]
    for node in queue:
        for child in sorted(graph[node]):
            if child not in members:
                continue
            if child == start:
                path = [node]
                while previous[path[-1]] is not None:
                    path.append(previous[path[-1]])
                return list(reversed(path)) + [start]
            if child not in previous:
                previous[child] = node
                queue.append(child)
    return None


def circles(graph):
    """One shortest circle through each unit of each component, each circle
    once, rotated to start at its smallest unit."""
    found = []
    seen = set()
    for component in strongly_connected(graph):
        if len(component) < 2:
            continue
        members = set(component)
        for start in component:
            cycle = shortest_cycle(graph, start, members)
            ring = cycle[:-1]
            turn = ring.index(min(ring))
            ring = ring[turn:] + ring[:turn]
            if tuple(ring) not in seen:
                seen.add(tuple(ring))
                found.append(ring + [ring[0]])
    return found


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    root = os.path.abspath(root)
    graph = include_graph(root)
    found = circles(graph)
    for cycle in found:
        print("include circle: " + " -> ".join(cycle))
        for here, there in zip(cycle, cycle[1:]):
            path, target = graph[here][there]
            print(f"    {path} includes {target}")
    if found:
        print(f"{len(found)} include circle(s) between the project's files")
        return 1
    print(f"no include circle among {len(graph)} units")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
