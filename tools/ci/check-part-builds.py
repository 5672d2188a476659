#!/usr/bin/env python3
"""Whether each part of ./test.sh builds what its tests run.

A part builds one build preset and runs one test preset. A test that runs (or is handed) a
program of the build that the build preset's targets do not make shows as "Not Run" when the
part runs alone in a fresh tree, and passes unnoticed after a full build. For each part this
configures its preset, reads the targets and their dependencies from CMake's file API, and
names every test whose command line holds a target's file that the part does not build.

usage: tools/ci/check-part-builds.py [PART...]   (default: every part built from presets)
"""
import json
import pathlib
import re
import subprocess
import sys

SOURCE = pathlib.Path(__file__).resolve().parents[2]
# part: (configure preset, build preset, test preset), as ./test.sh runs them
PARTS = {
    "dsp": ("dsp", "dsp", "dsp"),
    "portable": ("portable", "portable", "portable"),
    "plugin": ("release", "plugin", "plugin"),
    "renderer": ("release", "renderer", "renderer"),
    "install": ("release", "release", "install"),
    "release": ("release", "release", "release"),
}


def presets():
    return json.loads((SOURCE / "CMakePresets.json").read_text())


def binary_dir(configure):
    by_name = {preset["name"]: preset for preset in presets()["configurePresets"]}
    preset = by_name[configure]
    while "binaryDir" not in preset:
        preset = by_name[preset["inherits"]]
    return pathlib.Path(preset["binaryDir"].replace("${sourceDir}", str(SOURCE)))


def read_codemodel(configure):
    build = binary_dir(configure)
    query = build / ".cmake/api/v1/query/codemodel-v2"
    query.parent.mkdir(parents=True, exist_ok=True)
    query.touch()
    subprocess.run(["cmake", "--preset", configure], cwd=SOURCE, check=True, stdout=subprocess.DEVNULL)
    reply = build / ".cmake/api/v1/reply"
    index = json.loads(max(reply.glob("index-*.json")).read_text())
    codemodel_file = next(r["jsonFile"] for r in index["objects"] if r["kind"] == "codemodel")
    configuration = json.loads((reply / codemodel_file).read_text())["configurations"][0]

    targets = {}
    for entry in configuration["targets"]:
        target = json.loads((reply / entry["jsonFile"]).read_text())
        targets[target["id"]] = {
            "name": target["name"],
            "artifacts": [str(build / a["path"]) if not pathlib.Path(a["path"]).is_absolute() else a["path"]
                          for a in target.get("artifacts", [])],
            "dependencies": [d["id"] for d in target.get("dependencies", [])],
        }
    # A build preset without targets builds "all": every target of the build tree's directories
    # that is not excluded from it.
    in_all = set()
    for directory in configuration["directories"]:
        in_all.update(configuration["targets"][i]["id"] for i in directory.get("targetIndexes", []))
    excluded = {t["id"] for t in configuration["targets"]
                if json.loads((reply / t["jsonFile"]).read_text()).get("isGeneratorProvided")}
    return targets, in_all - excluded


def built_by(targets, default_ids, build_preset):
    preset = next(p for p in presets()["buildPresets"] if p["name"] == build_preset)
    by_name = {t["name"]: i for i, t in targets.items()}
    wanted = [by_name[name] for name in preset["targets"]] if "targets" in preset else list(default_ids)
    made = set()
    while wanted:
        target = wanted.pop()
        if target not in made:
            made.add(target)
            wanted.extend(targets[target]["dependencies"])
    return made


def test_commands(configure, test_preset):
    """Each test of the preset with the words of its command line, as the build tree's test files
    give them: ctest itself leaves out a command whose program is not there yet."""
    listing = subprocess.run(["ctest", "--preset", test_preset, "--show-only=json-v1"], cwd=SOURCE,
                             check=True, capture_output=True, text=True).stdout
    names = [t["name"] for t in json.loads(listing)["tests"]]

    words = {}
    add_test = re.compile(r'^\s*add_test\((?:\[=*\[(.*?)\]=*\]|(\S+))\s+(.*)\)\s*$')
    build = binary_dir(configure)
    test_files = list(build.rglob("CTestTestfile.cmake")) + list(build.rglob("*_tests.cmake")) + list(build.rglob("*_include.cmake"))
    for test_file in test_files:
        for line in test_file.read_text(errors="replace").splitlines():
            if match := add_test.match(line):
                name = match.group(1) or match.group(2)
                words[name] = re.findall(r'"([^"]*)"|\[=*\[(.*?)\]=*\]|(\S+)', match.group(3))
                words[name] = [next(w for w in group if w) for group in words[name] if any(group)]
    return [(name, words.get(name, [])) for name in names]


def check(part):
    configure, build_preset, test_preset = PARTS[part]
    targets, default_ids = read_codemodel(configure)
    made = built_by(targets, default_ids, build_preset)
    owner = {artifact: i for i, t in targets.items() for artifact in t["artifacts"]}
    problems = []
    for name, command in test_commands(configure, test_preset):
        # A test program discovered when it runs stands for its whole suite until it is built.
        if name.endswith("_NOT_BUILT"):
            command = command + [artifact for t in targets.values() if t["name"] == name[:-len("_NOT_BUILT")]
                                 for artifact in t["artifacts"]]
        for word in command:
            for artifact, target in owner.items():
                if (word == artifact or word.endswith("=" + artifact)) and target not in made:
                    problems.append(f"{part}: test {name} needs {targets[target]['name']}, "
                                    f"which build preset '{build_preset}' does not build")
    return problems


def main():
    parts = sys.argv[1:] or list(PARTS)
    problems = [problem for part in parts for problem in check(part)]
    for problem in problems:
        print(problem, file=sys.stderr)
    if not problems:
        print("every part builds what its tests run: " + ", ".join(parts))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
