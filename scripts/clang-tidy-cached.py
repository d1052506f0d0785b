#!/usr/bin/env python3
"""Runs clang-tidy over the translation units of a compile database whose
sources match a pattern, in parallel, and remembers the units that passed.

A unit of a unity build (CMakeFiles/<target>.dir/Unity/) joins several
sources by including them: it is checked when every source it joins matches
or was generated in the build folder, and each source that matches must be
in such a unit, so that none is left unchecked.

A unit passes again without being checked when nothing it reads has changed:
the key of a pass is its preprocessed text (every header it includes, as the
compiler sees it), its compile command, the .clang-tidy file and the
clang-tidy version. The passes live outside the clone (PELORYN_CACHE_DIR, by
default peloryn/ in the user's cache folder), one empty file per key; a
failure is never remembered, so it is reported on every run.

    clang-tidy-cached.py BUILD_DIR FILE_PATTERN

Environment: PELORYN_JOBS (parallel units, default the machine's cores),
PELORYN_CLANG_TIDY (the clang-tidy program, default clang-tidy-16).
"""

import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
from pathlib import Path

# Arguments of the compile command that say where its output goes, not what
# the unit reads; they are dropped for the preprocessing run.
OUTPUT_OPTIONS_WITH_VALUE = {"-o", "-MF", "-MT", "-MQ"}
OUTPUT_OPTIONS = {"-c", "-MD", "-MMD"}


def compile_arguments(entry):
    if "arguments" in entry:
        return list(entry["arguments"])
    return shlex.split(entry["command"])


def preprocess_command(arguments):
    kept = []
    skip = False
    for argument in arguments:
        if skip:
            skip = False
            continue
        if argument in OUTPUT_OPTIONS_WITH_VALUE:
            skip = True
            continue
        if argument in OUTPUT_OPTIONS:
            continue
        kept.append(argument)
    return kept + ["-E", "-o", "-"]


UNITY_INCLUDE = re.compile(r'^#include "([^"]+)"$', re.MULTILINE)


def unit_sources(entry):
    path = Path(entry["directory"], entry["file"])
    if path.parent.name != "Unity" or path.parent.parent.parent.name != "CMakeFiles":
        return [str(path)]
    return UNITY_INCLUDE.findall(path.read_text())


def units_to_check(entries, pattern, build_dir):
    """The units whose sources all match (generated ones aside), and the
    matching sources that no such unit holds."""
    chosen = []
    covered = set()
    wanted = set()
    for entry in entries:
        sources = [source for source in unit_sources(entry)
                   if not Path(source).is_relative_to(build_dir)]
        matching = [source for source in sources if pattern.search(source)]
        wanted.update(matching)
        if matching and len(matching) == len(sources):
            chosen.append(entry)
            covered.update(matching)
    return chosen, sorted(wanted - covered)


def unit_key(entry, salt, root):
    arguments = compile_arguments(entry)
    preprocessed = subprocess.run(preprocess_command(arguments), cwd=entry["directory"],
                                  capture_output=True, check=False)
    if preprocessed.returncode != 0:
        return None  # clang-tidy reports what is wrong
    # The clone's own folder is left out of the key, so that a clone in
    # another place with the same text finds the passes of this one.
    here = str(root).encode()
    digest = hashlib.sha256(salt)
    digest.update(entry["file"].encode().replace(here, b"<root>"))
    digest.update("\0".join(arguments).encode().replace(here, b"<root>"))
    digest.update(preprocessed.stdout.replace(here, b"<root>"))
    return digest.hexdigest()


def check_unit(entry, build_dir, tidy, salt, cache, root):
    key = unit_key(entry, salt, root)
    if key is not None and (cache / key).exists():
        return entry["file"], True, True, ""
    result = subprocess.run([tidy, "-p", str(build_dir), "--quiet", entry["file"]],
                            capture_output=True, text=True, check=False)
    output = result.stdout + result.stderr
    passed = result.returncode == 0 and not re.search(r"\b(warning|error):", output)
    if passed and key is not None:
        (cache / key).touch()
    return entry["file"], passed, False, output


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    build_dir = Path(sys.argv[1]).resolve()
    pattern = re.compile(sys.argv[2])
    tidy = os.environ.get("PELORYN_CLANG_TIDY", "clang-tidy-16")
    jobs = int(os.environ.get("PELORYN_JOBS") or os.cpu_count() or 1)
    root = Path(__file__).resolve().parent.parent
    cache_root = os.environ.get("PELORYN_CACHE_DIR") or os.path.join(
        os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "peloryn")
    cache = Path(cache_root) / "clang-tidy"
    cache.mkdir(parents=True, exist_ok=True)

    version = subprocess.run([tidy, "--version"], capture_output=True, check=True).stdout
    salt = version + (root / ".clang-tidy").read_bytes()
    entries, unchecked = units_to_check(
        json.loads((build_dir / "compile_commands.json").read_text()), pattern, build_dir)
    if unchecked:
        sys.exit("only in units that join other sources, so not checked: " + " ".join(unchecked))
    if not entries:
        sys.exit(f"no unit of {build_dir}/compile_commands.json matches {pattern.pattern}")

    failed = []
    reused = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = [pool.submit(check_unit, entry, build_dir, tidy, salt, cache, root)
                   for entry in entries]
        for future in concurrent.futures.as_completed(futures):
            name, passed, cached, output = future.result()
            reused += cached
            if not passed:
                failed.append(name)
                print(output, end="" if output.endswith("\n") else "\n")
    print(f"clang-tidy: {len(entries)} units, {reused} unchanged since they passed, "
          f"{len(failed)} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
