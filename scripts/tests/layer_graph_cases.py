#!/usr/bin/env python3
"""The layer graph of cmake/layers.txt on small planted trees, in two modes.

includes <check-layers> <scratch folder>: scripts/check-layers passes a clean tree and refuses each
planted include that goes against the layers file, with the file and a message that says what is wrong.

dependencies <the project's cmake folder> <scratch folder> <cmake program>: the configure's check of
the modules' dependencies (cmake/Layers.cmake), on a small project made with the project's own module
rules (cmake/Vyk.cmake), passes a project whose modules link down and stops on each dependency that goes
against the layers file, naming both modules. Only the configure runs; one build folder serves every
case."""
import concurrent.futures
import pathlib
import shutil
import subprocess
import sys

INCLUDE_LAYERS = """\
vykSys
platform
vykLow
vykHigh vykPeer
tests
vykSys: log
vykLow: base top
vykHigh: core extra
vykPeer: x
"""

# A tree that follows its layers: quoted and angle includes down, POSIX headers where they may be.
CLEAN_TREE = {
    'vyk/src/vykSys/log/Log.h': '#pragma once\n',
    'vyk/src/vykLow/base/Base.h': '#pragma once\n#include "vykSys/log/Log.h"\n#include <cstdint>\n',
    'vyk/src/vykLow/base/PosixClock.cpp': '#include "vykLow/base/Base.h"\n#include <sys/time.h>\n',
    'vyk/src/vykLow/top/Top.h': '#pragma once\n#include "vykLow/base/Base.h"\n',
    'vyk/src/vykLow/tests/base/BaseTest.cpp': '#include "vykLow/base/Base.h"\n#include "tests/support/Scratch.h"\n'
                                              '#include "vykLow/tests/Helper.h"\n#include <unistd.h>\n',
    'vyk/src/vykLow/tests/Helper.h': '#pragma once\n#include "vykLow/top/Top.h"\n',
    'vyk/src/vykHigh/core/High.h': '#pragma once\n#include <vykLow/top/Top.h>\n#include "vykPeer/x/Peer.h"\n',
    'vyk/src/vykHigh/extra/Extra.h': '#pragma once\n#include "vykHigh/core/High.h"\n',
    'vyk/src/vykPeer/x/Peer.h': '#pragma once\n#include "vykLow/base/Base.h"\n',
    'platform/files/HostFiles.cpp': '#include "vykSys/log/Log.h"\n#include <unistd.h>\n#include <SDL.h>\n',
    'tests/support/Scratch.h': '#pragma once\n#include "vykHigh/core/High.h"\n#include <ftw.h>\n',
}

# name: (files to add or replace, the layers file or None, text the refusal must hold)
INCLUDE_CASES = {
    'UpwardQuotedInclude': (
        {'vyk/src/vykLow/base/Up.cpp': '#include "vykHigh/core/High.h"\n'},
        None, 'vyk/src/vykLow/base/Up.cpp:1: vykLow may not include vykHigh'),
    'UpwardAngleInclude': (
        {'vyk/src/vykLow/top/Up.cpp': '#include <vykPeer/x/Peer.h>\n'},
        None, 'vyk/src/vykLow/top/Up.cpp:1: vykLow may not include vykPeer'),
    'UpwardSubFolderInclude': (
        {'vyk/src/vykLow/base/Up.cpp': '#include "vykLow/top/Top.h"\n'},
        None, 'vyk/src/vykLow/base/Up.cpp:1: vykLow/base may not include vykLow/top'),
    'TestIncludingAboveTheFolderItMirrors': (
        {'vyk/src/vykLow/tests/base/UpTest.cpp': '#include "vykLow/top/Top.h"\n'},
        None, 'vyk/src/vykLow/tests/base/UpTest.cpp:1: vykLow/base may not include vykLow/top'),
    'PosixHeaderInGenericCode': (
        {'vyk/src/vykLow/base/Clock.cpp': '#include "vykLow/base/Base.h"\n#include <sys/mman.h>\n'},
        None, 'vyk/src/vykLow/base/Clock.cpp:2: POSIX header outside platform/ and Posix* files: <sys/mman.h>'),
    'VendorHeaderInATest': (
        {'vyk/src/vykLow/tests/base/WindowTest.cpp': '#include <SDL.h>\n'},
        None, 'vyk/src/vykLow/tests/base/WindowTest.cpp:1: vendor header outside platform/'),
    'ModulePeersIncludingEachOther': (
        {'vyk/src/vykPeer/x/Back.cpp': '#include "vykHigh/extra/Extra.h"\n'},
        None, 'peers vykHigh and vykPeer include each other'),
    'FolderPeersIncludingEachOther': (
        {'vyk/src/vykHigh/core/Back.cpp': '#include "vykHigh/extra/Extra.h"\n'},
        INCLUDE_LAYERS.replace('vykHigh: core extra', 'vykHigh: core+extra'),
        'peers vykHigh/core and vykHigh/extra include each other'),
    'FolderWithoutAPlace': (
        {'vyk/src/vykLow/stray/Stray.h': '#pragma once\n'},
        None, 'sub-folder vykLow/stray has no place'),
    'IncludeWithoutItsTopFolder': (
        {'vyk/src/vykLow/top/Short.cpp': '#include "Top.h"\n'},
        None, 'vyk/src/vykLow/top/Short.cpp:1: include without its top folder'),
}


def plant_tree(folder, files, layers):
    shutil.rmtree(folder, ignore_errors=True)
    for name, text in {**CLEAN_TREE, **files}.items():
        path = folder / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    (folder / 'cmake').mkdir(parents=True, exist_ok=True)
    (folder / 'cmake/layers.txt').write_text(layers or INCLUDE_LAYERS)


def check_tree(check, folder):
    result = subprocess.run([sys.executable, check, '--root', str(folder)], capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


MODULE_LAYERS = """\
vykLow
platform
vykHigh vykPeer
platform: files store
"""

PROJECT = """\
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
CLEAN_PROJECT = {
    'vyk/src/vykLow': 'vyk_module(vykLow)',
    'platform/files': 'vyk_module(platformFiles DEPS vykLow)',
    'platform/store': 'vyk_module(platformStore DEPS platformFiles)',
    'vyk/src/vykHigh': 'vyk_module(vykHigh DEPS vykPeer platformStore)',
    'vyk/src/vykPeer': 'vyk_module(vykPeer DEPS vykLow)',
}

# name: (modules whose rules change, text the stopped configure must hold)
DEPENDENCY_CASES = {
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


def plant_project(source, cmake, modules):
    shutil.rmtree(source, ignore_errors=True)
    (source / 'cmake').mkdir(parents=True)
    (source / 'cmake/layers.txt').write_text(MODULE_LAYERS)
    (source / 'CMakeLists.txt').write_text(PROJECT.format(cmake=cmake))
    for folder, rules in {**CLEAN_PROJECT, **modules}.items():
        (source / folder).mkdir(parents=True)
        (source / folder / 'CMakeLists.txt').write_text(rules + '\n')
        (source / folder / 'Module.cpp').write_text('int planted = 0;\n')


def configure(source, build, program):
    result = subprocess.run([program, '-G', 'Ninja', '-S', str(source), '-B', str(build)],
                            capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


def includes(check, work):
    """(code, output) of the clean tree, and of each case with the text its refusal must hold."""
    plant_tree(work / 'Clean', {}, None)
    for name, (files, layers, _) in INCLUDE_CASES.items():
        plant_tree(work / name, files, layers)
    names = ['Clean', *INCLUDE_CASES]
    with concurrent.futures.ThreadPoolExecutor() as pool:
        results = dict(zip(names, pool.map(lambda name: check_tree(check, work / name), names)))
    cases = {name: (results[name], expected) for name, (_, _, expected) in INCLUDE_CASES.items()}
    return results['Clean'], cases


def dependencies(cmake, work, program):
    """The same for the planted project: the clean one, then each case, configured in turn."""
    cmake = pathlib.Path(cmake).resolve()
    source, build = work / 'source', work / 'build'
    shutil.rmtree(build, ignore_errors=True)
    plant_project(source, cmake, {})
    clean = configure(source, build, program)
    cases = {}
    for name, (modules, expected) in DEPENDENCY_CASES.items():
        plant_project(source, cmake, modules)
        cases[name] = (configure(source, build, program), expected)
    return clean, cases


def main():
    mode, work = sys.argv[1], pathlib.Path(sys.argv[3])
    if mode == 'includes':
        clean, cases = includes(sys.argv[2], work)
    else:
        clean, cases = dependencies(sys.argv[2], work, sys.argv[4])
    failures = []
    if clean[0] != 0:
        failures.append(f'Clean: refused ({clean[0]}):\n{clean[1]}')
    for name, ((code, output), expected) in cases.items():
        # Messages may be wrapped and indented: compared with single spaces.
        if code == 0 or expected not in ' '.join(output.split()):
            failures.append(f'{name}: expected a refusal holding "{expected}", got ({code}):\n{output}')
    for failure in failures:
        print(failure)
    print(f'{mode}: {len(cases) + 1 - len(failures)} of {len(cases) + 1} planted cases as expected')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
