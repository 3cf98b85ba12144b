#!/usr/bin/env python3
"""Checks the one dependency rule on every #include "..." of the tree.

  app/      the composition root (the runner, the keyway command, the wiring of a run)
  fuzz/     the fuzz targets, beside app/: each reads one kind of file as the running program does
  game/     common/ below every other game subsystem
  platform/ the narrow services the game reaches the engine facilities through
  engine/   math/ and core/ at the bottom, the other modules on core, the frame loop (engine/app)

A file includes only its own layer and the layers below. Engine modules form no cycle, and core
includes no engine module but math. Game subsystems form no cycle, common includes no other
subsystem, and a header never includes another subsystem's internals (a *Internal.h or a .cpp).
Tests follow the layer of the binary they belong to: tests/<engine module>/ the engine,
tests/platform/ the platform, tests/<game subsystem>/ the game, tests/app/, tests/content/ and
tests/fuzz/ all.

Prints every offending include as file:line and exits 1 when there is one.
Usage: check_layers.py [source root]
"""
import re
import sys
from pathlib import Path

LAYERS = {"engine": 0, "platform": 1, "game": 2, "app": 3, "fuzz": 3}
ENGINE_MODULES = ["math", "core", "scene", "physics", "animation", "audio", "input", "ui", "render", "app"]
GAME_SUBSYSTEMS = ["common", "controls", "character", "mechanisms", "hazards", "presentation", "flow",
                   "ragdoll", "plushkit", "demo"]
SOURCE_DIRS = ["engine", "platform", "game", "app", "fuzz", "tests", "bench"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def test_layer(parts):
    """The layer a test file belongs to, from its folder under tests/ (support headers serve every binary)."""
    folder = parts[1] if len(parts) > 2 else ""
    if folder in ("app", "content", "fuzz"):
        return 3
    if folder in ENGINE_MODULES:
        return 0
    if folder == "platform":
        return 1
    if folder in GAME_SUBSYSTEMS:
        return 2
    return 3


def layer_of(parts):
    if parts[0] == "tests":
        return 0 if len(parts) > 2 and parts[1] == "support" else test_layer(parts)
    if parts[0] == "bench":
        return 3
    return LAYERS.get(parts[0])


def find_cycle(graph):
    """One cycle of a {node: set(nodes)} graph as a list of nodes, or None."""
    state = {}
    stack = []

    def visit(n):
        state[n] = 1
        stack.append(n)
        for m in sorted(graph.get(n, ())):
            if state.get(m) == 1:
                return stack[stack.index(m):] + [m]
            if m not in state:
                found = visit(m)
                if found:
                    return found
        stack.pop()
        state[n] = 2
        return None

    for n in sorted(graph):
        if n not in state:
            found = visit(n)
            if found:
                return found
    return None


def check(root):
    problems = []
    engine_graph = {}
    game_graph = {}
    # Where each edge of the two module graphs was first seen, to name it in a cycle report.
    edge_site = {}
    for top in SOURCE_DIRS:
        for path in sorted((root / top).rglob("*")):
            if path.suffix not in (".h", ".cpp") or not path.is_file():
                continue
            rel = path.relative_to(root)
            parts = rel.parts
            layer = layer_of(parts)
            for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = m.group(1)
                tparts = Path(target).parts
                site = f"{rel}:{number}"
                if tparts[0] not in LAYERS and tparts[0] != "tests":
                    continue
                if tparts[0] == "tests":
                    if layer_of(tparts) > layer and parts[0] == "tests":
                        problems.append(f"{site}: a layer {layer} test includes {target} of a test layer above")
                    continue
                if layer is not None and LAYERS[tparts[0]] > layer:
                    problems.append(f"{site}: {parts[0]}/ includes {target}, a layer above it")
                    continue
                if parts[0] == "engine" and tparts[0] == "engine" and len(parts) > 2 and len(tparts) > 2:
                    a, b = parts[1], tparts[1]
                    if a != b:
                        if a == "core" and b != "math":
                            problems.append(f"{site}: engine/core includes {target}; core builds on nothing but math")
                        engine_graph.setdefault(a, set()).add(b)
                        edge_site.setdefault(("engine", a, b), site)
                if parts[0] == "game" and tparts[0] == "game" and len(parts) > 2 and len(tparts) > 2:
                    a, b = parts[1], tparts[1]
                    if a != b:
                        if a == "common":
                            problems.append(f"{site}: game/common includes {target}; common is below every subsystem")
                        if path.suffix == ".h" and (target.endswith(".cpp") or target.endswith("Internal.h")):
                            problems.append(f"{site}: a {a} header includes {target}, internals of {b}")
                        game_graph.setdefault(a, set()).add(b)
                        edge_site.setdefault(("game", a, b), site)
    for name, graph in (("engine", engine_graph), ("game", game_graph)):
        cycle = find_cycle(graph)
        if cycle:
            steps = ", ".join(f"{a} -> {b} ({edge_site[(name, a, b)]})" for a, b in zip(cycle, cycle[1:]))
            problems.append(f"{name} modules form a cycle: {steps}")
    return problems


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent
    problems = check(root)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) break the layers")
        return 1
    print("layers hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
