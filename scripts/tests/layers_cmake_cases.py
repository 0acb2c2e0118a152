#!/usr/bin/env python3
"""The configure's check of the modules' dependencies (cmake/Layers.cmake) on a small planted project
made with the project's own module rules (cmake/Vyk.cmake): a project whose modules link down passes,
and a dependency that goes against the layers file stops the configure with a message naming both
modules. Only the configure runs; one build folder serves every case.

Usage: layers_cmake_cases.py <the project's cmake folder> <scratch folder> [<cmake program>]"""
import pathlib
import shutil
import subprocess
import sys

LAYERS = """\
vykLow
platform
vykHigh vykPeer
platform: files store
"""

TOP = """\
cmake_minimum_required(VERSION 3.25)
project(Planted LANGUAGES CXX)
set(VYK_TESTS OFF)
include({cmake}/Vyk.cmake)
include({cmake}/Layers.cmake)
foreach(folder vyk/src/vykLow platform/files platform/store vyk/src/vykHigh vyk/src/vykPeer)
  add_subdirectory(${{folder}})
endforeach()
vyk_check_layers()
"""

# The modules and what each links when nothing goes against the layers.
CLEAN = {
    'vyk/src/vykLow': 'vyk_module(vykLow)',
    'platform/files': 'vyk_module(platformFiles DEPS vykLow)',
    'platform/store': 'vyk_module(platformStore DEPS platformFiles)',
    'vyk/src/vykHigh': 'vyk_module(vykHigh DEPS vykPeer platformStore)',
    'vyk/src/vykPeer': 'vyk_module(vykPeer DEPS vykLow)',
}

# name: (modules whose rules change, text the stopped configure must hold)
CASES = {
    'DependencyOnAHigherLayer': (
        {'vyk/src/vykLow': 'vyk_module(vykLow DEPS vykHigh)'},
        'vykLow (layer vykLow) depends on vykHigh (layer vykHigh), which is above it'),
    'LinkToAHigherLayer': (
        {'vyk/src/vykLow': 'vyk_module(vykLow)\ntarget_link_libraries(vykLow PRIVATE platformFiles)'},
        'vykLow (layer vykLow) depends on platformFiles (layer platform), which is above it'),
    'PeersDependingOnEachOther': (
        {'vyk/src/vykPeer': 'vyk_module(vykPeer DEPS vykLow vykHigh)'},
        'vykPeer and vykHigh are peers in cmake/layers.txt that depend on each other'),
    'PlatformLibraryOnAHigherOne': (
        {'platform/files': 'vyk_module(platformFiles DEPS platformStore)'},
        'platformFiles (platform/files) depends on platformStore (platform/store), which is above it'),
}


def plant(source, cmake, modules):
    shutil.rmtree(source, ignore_errors=True)
    (source / 'cmake').mkdir(parents=True)
    (source / 'cmake/layers.txt').write_text(LAYERS)
    (source / 'CMakeLists.txt').write_text(TOP.format(cmake=cmake))
    for folder, rules in {**CLEAN, **modules}.items():
        (source / folder).mkdir(parents=True)
        (source / folder / 'CMakeLists.txt').write_text(rules + '\n')
        (source / folder / 'Module.cpp').write_text('int planted = 0;\n')


def configure(source, build, program='cmake'):
    result = subprocess.run([program, '-G', 'Ninja', '-S', str(source), '-B', str(build)],
                            capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


def main():
    cmake, work = pathlib.Path(sys.argv[1]).resolve(), pathlib.Path(sys.argv[2])
    program = sys.argv[3] if len(sys.argv) > 3 else 'cmake'
    source, build = work / 'source', work / 'build'
    shutil.rmtree(build, ignore_errors=True)
    failures = []
    plant(source, cmake, {})
    code, output = configure(source, build, program)
    if code != 0:
        failures.append(f'Clean: the configure stopped ({code}):\n{output}')
    for name, (modules, expected) in CASES.items():
        plant(source, cmake, modules)
        code, output = configure(source, build, program)
        if code == 0 or expected not in ' '.join(output.split()):
            failures.append(f'{name}: expected a stop holding "{expected}", got ({code}):\n{output}')
    for failure in failures:
        print(failure)
    print(f'{len(CASES) + 1 - len(failures)} of {len(CASES) + 1} planted projects configured as expected')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
