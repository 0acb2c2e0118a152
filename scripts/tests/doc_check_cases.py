#!/usr/bin/env python3
"""scripts/check-docs on small planted repositories: it passes one whose README and docs/ point only at what
exists, and refuses each planted broken link or missing file, naming the page, the line and the target.

doc_check_cases.py <check-docs> <scratch folder>"""
import pathlib
import shutil
import subprocess
import sys

CLEAN_TREE = {
    'README.md': '# Game\n\n![The game](docs/shot.png)\n\nRun `scripts/run -j 2`; read [the options](docs/options.md),\n'
                 '[its file](docs/options.md#the-option-file) and [the scripts](scripts/).\n\n'
                 '    scripts/run -FrameLimit=1 > /tmp/out\n    ctest --test-dir build/gcc -R tools\n\n'
                 'See [the web](https://example.org/x) and [below](#game). `$HOME/.config` is not ours.\n',
    'docs/options.md': '# Options\n\n## The option file\n\n`data/game.erg`, each `tools/tune/<name>.txt`, '
                       '[back](../README.md) and [up](../README.md#game).\n\n```\nX=docs/shot.png tools/map.py\n```\n'
                       '[ref]: ../scripts/run\n',
    'docs/shot.png': '',
    'scripts/run': '',
    'data/game.erg': '',
    'tools/map.py': '',
    'tools/tune/crate.txt': '',
}

# name: (files to add or replace, text the refusal must hold)
CASES = {
    'BrokenLink': ({'docs/more.md': '# More\n\nSee [options](option.md).\n'},
                   'docs/more.md:3: link to option.md: no such file or folder'),
    'BrokenImage': ({'README.md': '# Game\n\n![The game](docs/shots.png)\n'},
                    'README.md:3: link to docs/shots.png: no such file or folder'),
    'LinkToAMissingHeading': ({'docs/more.md': '# More\n\n[x](options.md#the-options-file)\n'},
                              'docs/more.md:3: link to options.md#the-options-file: no heading with that anchor'),
    'ReferenceLinkToAMissingFile': ({'docs/more.md': '# More\n\n[ref]: ../scripts/test\n'},
                                    'docs/more.md:3: link to ../scripts/test: no such file or folder'),
    'LinkOutOfTheRepository': ({'docs/more.md': '# More\n\n[x](../../clean/README.md)\n'},
                               'outside the repository'),
    'MissingFileInCode': ({'docs/more.md': '# More\n\nRun `tools/gone.py --check`.\n'},
                          'docs/more.md:3: tools/gone.py: no such file or folder in the repository'),
    'MissingFileInAnIndentedBlock': ({'docs/more.md': '# More\n\n    scripts/run\n    scripts/test -j 2\n'},
                                     'docs/more.md:4: scripts/test: no such file or folder in the repository'),
    'MissingFileInAFencedBlock': ({'docs/more.md': '# More\n\n```\nOUT=docs/gone.png tools/map.py\n```\n'},
                                  'docs/more.md:4: docs/gone.png: no such file or folder in the repository'),
    'PlaceholderMatchingNothing': ({'docs/more.md': '# More\n\n`tools/tune/<name>.tun`\n'},
                                   'docs/more.md:3: tools/tune/<name>.tun: nothing in the repository matches it'),
}


def plant(root, files):
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


def check(program, root):
    return subprocess.run([program, str(root)], capture_output=True, text=True)


def main():
    program, scratch = sys.argv[1], pathlib.Path(sys.argv[2])
    shutil.rmtree(scratch, ignore_errors=True)
    failures = []
    clean = scratch / 'clean'
    plant(clean, CLEAN_TREE)
    result = check(program, clean)
    if result.returncode != 0:
        failures.append(f'the clean tree was refused:\n{result.stderr}')
    for name, (files, expected) in CASES.items():
        root = scratch / name
        plant(root, {**CLEAN_TREE, **files})
        result = check(program, root)
        if result.returncode == 0:
            failures.append(f'{name}: passed')
        elif expected not in result.stderr:
            failures.append(f'{name}: the refusal does not say "{expected}":\n{result.stderr}')
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
