#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""clang-tidy over every .cpp of ours in a build's compile_commands.json, a few files at a time.

Usage: lint_tidy.py <build dir> <jobs> <folder>...

A clean file is remembered in <build dir>/lint-cache with a key of everything its result depends
on: clang-tidy's version, .clang-tidy, the compile command, and the path, size and modification
time of every file the compiler read for it (the .d file the build leaves next to the object, or
the compiler's -M list for a file the build did not compile). A file whose key is unchanged is not
checked again; a file with findings is never remembered, so its findings show on every run.
"""

import concurrent.futures
import hashlib
import json
import os
import shlex
import shutil
import subprocess
import sys
import time


def tidy_binary():
    for name in ("clang-tidy-14", "clang-tidy"):
        path = shutil.which(name)
        if path:
            return path
    sys.exit("lint: clang-tidy is not installed")


def arguments(entry):
    if "arguments" in entry:
        return entry["arguments"]
    return shlex.split(entry["command"])


def without_pch(entry):
    """The entry as clang-tidy should read it: without the build's shared precompiled header.

    GCC's precompiled header means nothing to clang, which would read the whole header set again
    in every file; and without it a file that leaves out an include of its own is found out.
    """
    args = arguments(entry)
    kept = []
    skip = False
    for i, arg in enumerate(args):
        if skip:
            skip = False
            continue
        if arg == "-include" and i + 1 < len(args) and args[i + 1].endswith("cmake_pch.hxx"):
            skip = True
        elif arg != "-Winvalid-pch":
            kept.append(arg)
    entry = dict(entry)
    entry.pop("command", None)
    entry["arguments"] = kept
    return entry


def depfile(entry):
    args = arguments(entry)
    for i, arg in enumerate(args[:-1]):
        if arg == "-o":
            return os.path.join(entry["directory"], args[i + 1] + ".d")
    return None


def preprocessor_deps(entry):
    """The dependency list the compiler prints for the entry without building it."""
    args = arguments(entry)
    command = []
    skip = False
    for arg in args:
        if skip:
            skip = False
        elif arg == "-o":
            skip = True
        elif arg != "-c":
            command.append(arg)
    run = subprocess.run(command + ["-M"], cwd=entry["directory"], capture_output=True, text=True)
    return run.stdout if run.returncode == 0 else None


def inputs(entry):
    """The files the compiler reads for the entry, or None when they cannot be told."""
    path = depfile(entry)
    if path and os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            text = f.read()
    else:
        # Targets left out of the default build (the artwork generators) have no .d file.
        text = preprocessor_deps(entry)
        if text is None:
            return None
    _, _, deps = text.replace("\\\n", " ").partition(": ")
    return sorted(set(deps.split()))


def cache_key(entry, fixed):
    deps = inputs(entry)
    if deps is None:
        return None
    digest = hashlib.sha256(fixed)
    digest.update(json.dumps(arguments(entry)).encode())
    for dep in deps:
        try:
            st = os.stat(os.path.join(entry["directory"], dep))
        except OSError:
            return None
        digest.update(f"{dep}\0{st.st_size}\0{st.st_mtime_ns}\n".encode())
    return digest.hexdigest()


def main():
    build, jobs, folders = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    root = os.getcwd()
    database = os.path.join(build, "compile_commands.json")
    if not os.path.exists(database):
        sys.exit(f"lint: {database} is missing; configure the normal build first")
    with open(database, encoding="utf-8") as f:
        entries = json.load(f)
    ours = tuple(os.path.join(root, folder) + os.sep for folder in folders)
    files = {}
    for entry in entries:
        path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        if path.startswith(ours) and path.endswith(".cpp"):
            files[path] = without_pch(entry)
    # clang-tidy reads the compile lines from a database of its own, as above.
    tidy_database = os.path.join(build, "lint-database")
    os.makedirs(tidy_database, exist_ok=True)
    with open(os.path.join(tidy_database, "compile_commands.json"), "w", encoding="utf-8") as f:
        json.dump(list(files.values()), f)

    tidy = tidy_binary()
    version = subprocess.run([tidy, "--version"], capture_output=True, check=True).stdout
    with open(".clang-tidy", "rb") as f:
        fixed = version + f.read()
    cache = os.path.join(build, "lint-cache")
    os.makedirs(cache, exist_ok=True)

    def stamp(path):
        return os.path.join(cache, hashlib.sha256(path.encode()).hexdigest()[:32])

    def check(path):
        key = cache_key(files[path], fixed)
        if key:
            try:
                with open(stamp(path), encoding="utf-8") as f:
                    if f.read() == key:
                        return path, None, ""
            except OSError:
                pass
        run = subprocess.run([tidy, "-p", tidy_database, "--quiet", path], capture_output=True, text=True)
        # clang-tidy prints "N warnings generated." even when all of them are filtered out.
        output = "\n".join(line for line in (run.stdout + run.stderr).splitlines()
                           if not line.endswith(" generated.") and line.strip())
        clean = run.returncode == 0 and not output
        if clean and key:
            with open(stamp(path), "w", encoding="utf-8") as f:
                f.write(key)
        elif not clean and os.path.exists(stamp(path)):
            os.remove(stamp(path))
        return path, clean, output

    started = time.monotonic()
    checked = skipped = 0
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        for path, clean, output in pool.map(check, sorted(files)):
            if clean is None:
                skipped += 1
                continue
            checked += 1
            if not clean:
                failed.append(os.path.relpath(path, root))
                print(output, flush=True)
    spent = time.monotonic() - started
    print(f"clang-tidy: {len(files)} files, {checked} checked, {skipped} unchanged since a clean "
          f"check, {len(failed)} with findings ({spent:.0f} s)")
    for path in failed:
        print(f"  findings in {path}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
