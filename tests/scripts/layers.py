#!/usr/bin/env python3
"""The layers of the source and which may include which (docs/architecture.md): reads every
#include "..." of every C++ and resource file in the source folders and fails, naming the file and
the line, for each one that reaches a layer its own may not include.

    tests/scripts/layers.py SOURCE_ROOT
"""
import os
import re
import sys

# Each layer and the layers it may include directly: those, and whatever they may include in
# turn. A file's own layer is always allowed. An entry with a file name allows that file only.
LAYERS = {
    "digest": [],
    "framework/text": [],
    "framework/files": ["framework/text"],
    "framework/window": ["framework/files"],
    "filedigest": ["digest", "framework/files"],
    # hashfile's resources take the programs' shared version script from res/.
    "hashfile": ["filedigest", "res/version.rc"],
    "shell": ["filedigest", "framework/window"],
    # HashDrop's resource scripts: the dialog's ids and texts from shell/.
    "res": ["shell"],
    "bench": ["filedigest"],
    "tests/support": ["framework/files"],
    "tests/digest": ["digest", "tests/support"],
    "tests/framework": ["framework/files", "tests/support"],
    "tests/filedigest": ["filedigest", "tests/support"],
    "tests/hashfile": ["hashfile", "tests/support"],
    "tests/shell": ["shell", "tests/support"],
    "tests/e2e": ["shell", "tests/support"],
    "tests/fuzz": ["digest"],
}

# Files that the build writes into its own tree, included by their bare names.
GENERATED = {"version.h", "languages.rc"}

SOURCE_FOLDERS = ["digest", "framework", "filedigest", "hashfile", "shell", "res", "bench", "tests"]
SOURCE_SUFFIXES = (".c", ".cpp", ".h", ".inc", ".rc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def layer_of(path):
    """The layer that holds `path` (relative to the root, "/" separated): the longest match."""
    best = None
    for layer in LAYERS:
        if path == layer or path.startswith(layer + "/"):
            if best is None or len(layer) > len(best):
                best = layer
    return best


def allowed(layer):
    """The layers and single files that `layer` may include, itself among them."""
    seen = set()
    pending = [layer]
    while pending:
        current = pending.pop()
        if current in seen:
            continue
        seen.add(current)
        pending.extend(LAYERS.get(current, []))
    return seen


def faults(root):
    """Each include that crosses a layer the wrong way, as "file:line: ..." lines."""
    found = []
    for folder in SOURCE_FOLDERS:
        for directory, _, names in os.walk(os.path.join(root, folder)):
            for name in sorted(names):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                full = os.path.join(directory, name)
                path = os.path.relpath(full, root).replace(os.sep, "/")
                layer = layer_of(path)
                if layer is None:
                    found.append(f"{path}: in no layer; add its folder to LAYERS in {sys.argv[0]}")
                    continue
                may = allowed(layer)
                with open(full, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        match = INCLUDE.match(line)
                        if match is None:
                            continue
                        target = match.group(1)
                        if "/" not in target:
                            if target in GENERATED or os.path.exists(os.path.join(directory, target)):
                                continue
                            found.append(f"{path}:{number}: includes \"{target}\", which is neither "
                                         "beside it nor a file the build makes")
                            continue
                        if target in may:
                            continue
                        target_layer = layer_of(target)
                        if target_layer not in may:
                            found.append(f"{path}:{number}: includes \"{target}\" of layer "
                                         f"{target_layer}, which layer {layer} may not include "
                                         f"(it may include: {', '.join(sorted(may))})")
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    found = faults(sys.argv[1])
    for fault in found:
        print(fault)
    if found:
        sys.exit(1)
    print(f"every include keeps to its layers ({len(LAYERS)} layers)")


if __name__ == "__main__":
    main()
