#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""clang-tidy over every .cpp of ours in a build's compile_commands.json.

Usage: lint_tidy.py <build dir> <jobs> <folder>...

The sources of one library (one target, one compile line) are checked together, as one file that
includes them all: clang-tidy then reads Qt's headers and matches its checks against them once
for the library instead of once for each source, which is most of its time. Findings still name
the source and line they are in. Should the sources not go together (two of them defining the
same name of their own), the library's sources are checked one by one instead.

A clean library is remembered in <build dir>/lint-cache with a key of everything its result depends
on: clang-tidy's version, .clang-tidy, the compile command, and the path, size and modification
time of every file the compiler read for it (the .d file the build leaves next to the object, or
the compiler's -M list for a file the build did not compile), for each of its sources. A library
whose key is unchanged is not checked again; one with findings is never remembered, so its
findings show on every run.
"""

import collections
import concurrent.futures
import hashlib
import json
import os
import re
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


def cache_key(entries, fixed):
    digest = hashlib.sha256(fixed)
    for entry in entries:
        deps = inputs(entry)
        if deps is None:
            return None
        digest.update(json.dumps(arguments(entry)).encode())
        for dep in deps:
            try:
                st = os.stat(os.path.join(entry["directory"], dep))
            except OSError:
                return None
            digest.update(f"{dep}\0{st.st_size}\0{st.st_mtime_ns}\n".encode())
    return digest.hexdigest()


def library_of(entry):
    """The target a source is built for, and its compile line without the source's own names."""
    args = arguments(entry)
    output = args[args.index("-o") + 1] if "-o" in args else entry["file"]
    target = output.split(".dir/")[0]
    line = [arg for arg in args if arg not in (entry["file"], output)]
    return entry["directory"], target, json.dumps(line)


DIAGNOSTIC = re.compile(r"^(.+?):\d+:\d+: (error|warning): .*\[([^\],]+)")


def findings(output, unity):
    """clang-tidy's output without its counts, and without what the check for included sources
    says of the includes of the file that joins a library's sources (which it was made of)."""
    kept = []
    dropping = False
    for line in output.splitlines():
        if line.endswith(" generated.") or not line.strip():
            continue
        match = DIAGNOSTIC.match(line)
        if match:
            dropping = (os.path.realpath(match.group(1)) == os.path.realpath(unity)
                        and match.group(3) == "bugprone-suspicious-include")
        elif line.startswith(("Suppressed ", "Use -header-filter")):
            continue
        if not dropping:
            kept.append(line)
    return "\n".join(kept)


def main():
    build, jobs, folders = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    root = os.getcwd()
    database = os.path.join(build, "compile_commands.json")
    if not os.path.exists(database):
        sys.exit(f"lint: {database} is missing; configure the normal build first")
    with open(database, encoding="utf-8") as f:
        entries = json.load(f)
    ours = tuple(os.path.join(root, folder) + os.sep for folder in folders)
    libraries = collections.defaultdict(list)
    for entry in entries:
        path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        if path.startswith(ours) and path.endswith(".cpp"):
            entry = without_pch(entry)
            entry["file"] = path
            libraries[library_of(entry)].append(entry)

    # Each library's sources joined in one file, with the compile line they share.
    unity_dir = os.path.abspath(os.path.join(build, "lint-unity"))
    os.makedirs(unity_dir, exist_ok=True)
    groups = []
    tidy_entries = []
    for (directory, target, _), members in sorted(libraries.items()):
        members.sort(key=lambda e: e["file"])
        name = hashlib.sha256(f"{directory}/{target}".encode()).hexdigest()[:16]
        unity = os.path.join(unity_dir, f"{os.path.basename(target)}-{name}.cpp")
        text = "".join(f'#include "{e["file"]}"\n' for e in members)
        if not os.path.exists(unity) or open(unity, encoding="utf-8").read() != text:
            with open(unity, "w", encoding="utf-8") as f:
                f.write(text)
        args = [unity if arg == members[0]["file"] else arg for arg in arguments(members[0])]
        tidy_entries.append({"directory": directory, "file": unity, "arguments": args})
        tidy_entries.extend(members)
        groups.append((unity, members))
    # clang-tidy reads the compile lines from a database of its own, as above.
    tidy_database = os.path.join(build, "lint-database")
    os.makedirs(tidy_database, exist_ok=True)
    with open(os.path.join(tidy_database, "compile_commands.json"), "w", encoding="utf-8") as f:
        json.dump(tidy_entries, f)

    tidy = tidy_binary()
    version = subprocess.run([tidy, "--version"], capture_output=True, check=True).stdout
    config = os.path.join(root, ".clang-tidy")
    with open(config, "rb") as f:
        fixed = version + f.read()
    # The headers of ours the configuration names, and now the sources a joined file includes.
    header_filter = re.search(r"^HeaderFilterRegex: '(.*)'$", fixed.decode(), re.M).group(1)
    source_filter = header_filter.replace(r"\.h$", r"\.(h|cpp)$")
    cache = os.path.join(build, "lint-cache")
    os.makedirs(cache, exist_ok=True)

    def stamp(unity):
        return os.path.join(cache, hashlib.sha256(unity.encode()).hexdigest()[:32])

    def tidy_run(path, unity):
        run = subprocess.run([tidy, f"--config-file={config}", f"--header-filter={source_filter}",
                              "-p", tidy_database, "--quiet", path],
                             capture_output=True, text=True)
        output = findings(run.stdout + run.stderr, unity)
        return output

    def check(group):
        unity, members = group
        key = cache_key(members, fixed)
        if key:
            try:
                with open(stamp(unity), encoding="utf-8") as f:
                    if f.read() == key:
                        return unity, None, ""
            except OSError:
                pass
        output = tidy_run(unity, unity)
        if "[clang-diagnostic-error]" in output:
            # The sources do not go together: each on its own.
            output = "\n".join(o for o in (tidy_run(e["file"], unity) for e in members) if o)
        clean = not output
        if clean and key:
            with open(stamp(unity), "w", encoding="utf-8") as f:
                f.write(key)
        elif not clean and os.path.exists(stamp(unity)):
            os.remove(stamp(unity))
        return unity, clean, output

    started = time.monotonic()
    checked = skipped = 0
    failed = 0
    sources = sum(len(members) for _, members in groups)
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        for _, clean, output in pool.map(check, groups):
            if clean is None:
                skipped += 1
                continue
            checked += 1
            if not clean:
                failed += 1
                print(output, flush=True)
    spent = time.monotonic() - started
    print(f"clang-tidy: {sources} files in {len(groups)} libraries, {checked} checked, {skipped} "
          f"unchanged since a clean check, {failed} with findings ({spent:.0f} s)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
