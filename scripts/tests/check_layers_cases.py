#!/usr/bin/env python3
"""scripts/check-layers on small planted trees: a clean tree passes, and each planted include that goes
against the layers file (or a layers file that goes against the includes) is refused, with the file
and a message that says what is wrong.

Usage: check_layers_cases.py <check-layers> <scratch folder>"""
import concurrent.futures
import pathlib
import shutil
import subprocess
import sys

LAYERS = """\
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
CLEAN = {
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
CASES = {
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
        LAYERS.replace('vykHigh: core extra', 'vykHigh: core+extra'),
        'peers vykHigh/core and vykHigh/extra include each other'),
    'FolderWithoutAPlace': (
        {'vyk/src/vykLow/stray/Stray.h': '#pragma once\n'},
        None, 'sub-folder vykLow/stray has no place'),
    'IncludeWithoutItsTopFolder': (
        {'vyk/src/vykLow/top/Short.cpp': '#include "Top.h"\n'},
        None, 'vyk/src/vykLow/top/Short.cpp:1: include without its top folder'),
}


def plant(folder, files, layers):
    shutil.rmtree(folder, ignore_errors=True)
    for name, text in {**CLEAN, **files}.items():
        path = folder / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    (folder / 'cmake').mkdir(parents=True, exist_ok=True)
    (folder / 'cmake/layers.txt').write_text(layers or LAYERS)


def run(check, folder):
    result = subprocess.run([sys.executable, check, '--root', str(folder)], capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


def main():
    check, work = sys.argv[1], pathlib.Path(sys.argv[2])
    failures = []
    plant(work / 'Clean', {}, None)
    for name, (files, layers, _) in CASES.items():
        plant(work / name, files, layers)
    names = ['Clean', *CASES]
    with concurrent.futures.ThreadPoolExecutor() as pool:
        results = dict(zip(names, pool.map(lambda name: run(check, work / name), names)))
    code, output = results['Clean']
    if code != 0 or 'files follow the layer graph' not in output:
        failures.append(f'Clean: refused ({code}):\n{output}')
    for name, (_, _, expected) in CASES.items():
        code, output = results[name]
        if code != 1 or expected not in output:
            failures.append(f'{name}: expected a refusal holding "{expected}", got ({code}):\n{output}')
    for failure in failures:
        print(failure)
    print(f'{len(CASES) + 1 - len(failures)} of {len(CASES) + 1} planted trees checked as expected')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
