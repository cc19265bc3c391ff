#!/usr/bin/env python3
"""Lists every #include in src/ that points from a folder to a layer above it.

The layers, lowest first, as the README's source layout gives them: a file may include
its own layer and those below. Exits 1 when an include points up."""
import pathlib
import re
import sys

LAYERS = ["support", "machine", "store", "look", "ui", "crash", "app"]
# main.cpp is the composition root beside src/app.
RANK = {name: i for i, name in enumerate(LAYERS)} | {"main.cpp": len(LAYERS) - 1}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/')

root = pathlib.Path(__file__).resolve().parent.parent / "src"
upward = []
for path in sorted(root.rglob("*")):
    if path.suffix not in (".cpp", ".h"):
        continue
    own = path.relative_to(root).parts[0]
    for number, line in enumerate(path.read_text().splitlines(), 1):
        found = INCLUDE.match(line)
        if found and RANK.get(found.group(1), -1) > RANK[own]:
            upward.append(f"{path.relative_to(root.parent)}:{number}: {line.strip()}")
print("\n".join(upward) if upward else "nothing points back up")
sys.exit(1 if upward else 0)
