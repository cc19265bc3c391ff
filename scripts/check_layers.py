#!/usr/bin/env python3
"""Lists every #include in src/ that points from a folder to a layer above it, and every
call of a singleton's instance() outside the composition root.

The layers, lowest first, as the README's source layout gives them: a file may include
its own layer and those below. Only src/app/ and main.cpp reach for a singleton; every
other object is handed what it uses. Exits 1 when either is found."""
import pathlib
import re
import sys

LAYERS = ["support", "machine", "store", "look", "ui", "crash", "app"]
# main.cpp is the composition root beside src/app.
RANK = {name: i for i, name in enumerate(LAYERS)} | {"main.cpp": len(LAYERS) - 1}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/')
CALL = re.compile(r"\binstance\s*\(\s*\)")
# A singleton's own declaration and definition.
DECLARED = re.compile(r"^\s*static\s+[\w:<>&* ]+\binstance\s*\(\s*\)\s*;")
DEFINED = re.compile(r"^[\w:<>&* ]+\b(\w+)\s*::\s*instance\s*\(\s*\)\s*(const\s*)?\{")

root = pathlib.Path(__file__).resolve().parent.parent / "src"
upward = []
reaching = []
for path in sorted(root.rglob("*")):
    if path.suffix not in (".cpp", ".h"):
        continue
    own = path.relative_to(root).parts[0]
    for number, line in enumerate(path.read_text().splitlines(), 1):
        where = f"{path.relative_to(root.parent)}:{number}: {line.strip()}"
        found = INCLUDE.match(line)
        if found and RANK.get(found.group(1), -1) > RANK[own]:
            upward.append(where)
        code = line.split("//", 1)[0]
        if (RANK[own] != RANK["app"] and CALL.search(code) and not DECLARED.match(code)
                and not DEFINED.match(code)):
            reaching.append(where)
print("\n".join(upward) if upward else "nothing points back up")
print("\n".join(reaching) if reaching else "no singleton reached for outside src/app")
sys.exit(1 if upward or reaching else 0)
