#!/usr/bin/env python3
"""The check of the notes fails on each kind of name a page may get wrong, and passes a whole tree.

DocsFaults.py <tools/check_docs.py> <fixture tree>

The fixture (docs-fixture/) is a small tree with its notes and its build's names file. Each fault
below is planted in a copy of its pages, alone, and the check must end with status 1 saying so;
each neighbour (the same values written otherwise) is planted alone too, and the check must pass.
"""
import contextlib
import io
import os
import shutil
import sys
import tempfile
import traceback

check, fixture = (os.path.abspath(a) for a in sys.argv[1:3])
PAGES = ('README.md', 'docs')

# (page, text, planted in its place, what the check must say)
FAULTS = [
    # Files and folders.
    ('docs/bounds.md', '| `libs/thing/Thing.cpp` |\n| Reader | The look', '| `libs/thing/Thingy.cpp` |\n| Reader | The look',
     'lives in a missing file: libs/thing/Thingy.cpp'),
    ('docs/guide.md', '(bounds.md#bounds)', '(bound.md#bounds)', 'link to a missing file: bound.md#bounds'),
    ('docs/guide.md', '(bounds.md#bounds)', '(bounds.md#limits)', 'link to a missing heading: bounds.md#limits'),
    ('README.md', '(docs/guide.md)', '(docs/guides.md)', 'link to a missing file: docs/guides.md'),
    ('docs/guide.md', 'lives in `libs/thing/Thing.cpp`', 'lives in `libs/thing/Things.cpp`',
     'no file or folder libs/thing/Things.cpp'),
    ('docs/guide.md', '`libs/thing/`', '`libs/things/`', 'no file or folder libs/things/'),
    ('docs/guide.md', '`libs/thing/Thing.cpp:12`', '`libs/thing/Thing.cpp:120`', 'libs/thing/Thing.cpp:120: past the end'),
    ('docs/guide.md', '`<thing/Thing.h>`', '`<thing/Thin.h>`', 'no header <thing/Thin.h>'),
    # Test programs and rows.
    ('docs/guide.md', 'Tests: `thing_Thing`', 'Tests: `thing_Thinq`', 'no test thing_Thinq'),
    ('docs/guide.md', '`stopsAtTheCap`);', '`stopsAtTheEnd`);', 'thing_Thing has no test function stopsAtTheEnd'),
    ('docs/guide.md', '`stopsAtTheCap`);', '`helperIsNoRow`);', 'thing_Thing has no test function helperIsNoRow'),
    ('docs/guide.md', 'rows "empty list"', 'rows "no list"', 'thing_Thing has no data row "no list"'),
    ('docs/guide.md', 'tst_thing_Thing stopsAtTheCap', 'tst_thing_Thing stopsAtTheStart',
     'thing_Thing has no test function stopsAtTheStart'),
    ('docs/guide.md', "'^thing_Thing$'", "'^thing_Thinq$'", 'no test thing_Thinq'),
    ('docs/guide.md', '`fuzz_Thing`', '`fuzz_Thinq`', 'no fuzz target fuzz_Thinq'),
    # Benchmark programs and rows.
    ('docs/guide.md', 'The benchmark `bench_thing_Thing`', 'The benchmark `bench_thing_Thinq`',
     'no benchmark bench_thing_Thinq'),
    ('docs/guide.md', ': rows "a list of many items"', ': rows "a list of few items"',
     'bench_thing_Thing has no row "a list of few items"'),
    ('docs/guide.md', ': rows "a list of many items"', ': rows "a list of\n  few items"',
     'bench_thing_Thing has no row "a list of few items"'),
    ('docs/guide.md', '| "items: one long word" |', '| "items: two long words" |',
     'bench_thing_Thing has no row "items: two long words"'),
    ('docs/guide.md', 'Thing "a list of many items"', 'Thing "a list of all items"',
     'bench_thing_Thing has no row "a list of all items"'),
    # Functions and classes.
    ('docs/guide.md', '`Thing::readAll`', '`Thing::readEvery`', 'Thing declares no readEvery'),
    ('docs/guide.md', '`Thing::readAll`', '`Thing::readEvery(path, stopped)`', 'Thing declares no readEvery'),
    ('docs/guide.md', '`thing::Thing` in', '`thing::Thinq` in', 'thing declares no Thinq'),
    ('docs/guide.md', '`Thing::MaxItems`', '`Thingy::MaxItems`', 'no class or namespace Thingy'),
    ('docs/guide.md', '`Thing::Ending::Stopped`', '`Thing::Ending::Halted`', 'Ending declares no Halted'),
    ('docs/guide.md', 'A `Thing` reads', 'A `Thinq` reads', 'no class Thinq'),
    ('docs/guide.md', '`stopWhenAsked()`', '`stopWhenTold()`', 'no function stopWhenTold'),
    ('docs/guide.md', '`KOV_THING_CAP`', '`KOV_THING_LIMIT`', 'no variable or macro KOV_THING_LIMIT'),
    ('docs/guide.md', '`kovthing`', '`kovthings`', 'no target or CMake function kovthings'),
    ('docs/glossary.md', '- `Thing`:', '- `Thong`:', 'no name of the code holds Thong'),
    # Each bound's value: of a constant named, of the file's constants, scaled by its unit.
    ('docs/bounds.md', '| 4,096 |', '| 4,095 |', '"Items of a list (`Thing::MaxItems`)": 4,095 is not in'),
    ('docs/bounds.md', '| 4,096 |', '| 64 |', '"Items of a list (`Thing::MaxItems`)": 64 is not in the statements of `MaxItems`'),
    ('docs/bounds.md', '| 64 MiB |', '| 32 MiB |', '"Bytes of a list (`KOV_THING_CAP`)": 32 MiB is not in'),
    ('docs/bounds.md', '| 5 s (2.5 s a turn) |', '| 6 s (2.5 s a turn) |', '"A wait": 6 s is not in'),
    ('docs/bounds.md', '| every 64 items |', '| every 4,096 items |', '"The look at a stop (`kLookEvery`)": 4,096 is not in'),
    # A row that names several constants: each value is its own constant's, in their order.
    ('docs/bounds.md', '| 5 s, looked at every 20 ms |', '| 20 ms, looked at every 5 s |',
     '"The wait and its look (`kWaitMs`, `kLookMs`)": 20 ms is not in the statements of `kWaitMs`'),
    # A constant named with its unit holds its value in it: 5 ms is not the 5,000 of kWaitMs.
    ('docs/bounds.md', '| 5 s, looked at every 20 ms |', '| 5 ms, looked at every 20 ms |',
     '"The wait and its look (`kWaitMs`, `kLookMs`)": 5 ms is not in the statements of `kWaitMs`'),
    ('docs/bounds.md', '| 5 s, looked at every 20 ms |', '| 5 s, looked at every 20 µs |',
     '"The wait and its look (`kWaitMs`, `kLookMs`)": 20 µs is not in the statements of `kLookMs`'),
    # A bound stated on another page, beside a name of its row, is one of the row's values.
    ('docs/guide.md', 'looking at it every 20 ms.', 'looking at it every 50 ms.',
     'docs/guide.md: 50 ms is none of the values docs/bounds.md gives'),
    # The same in each unit a page may write, spelt out, shortened or in the program's own Chinese.
    ('docs/guide.md', 'looking at it every 20 ms.', 'looking at it every 50 milliseconds.',
     'docs/guide.md: 50 milliseconds is none of the values'),
    ('docs/guide.md', 'waits at most 5 s for its list', 'waits at most 6 sec for its list',
     'docs/guide.md: 6 sec is none of the values'),
    ('docs/guide.md', 'waits at most 5 s for its list', 'waits at most 2 hours for its list',
     'docs/guide.md: 2 hours is none of the values'),
    ('docs/guide.md', 'waits at most 5 s for its list', 'waits at most 6 秒 for its list',
     'docs/guide.md: 6 秒 is none of the values'),
    ('docs/guide.md', 'waits at most 5 s for its list', 'waits for its list ("最多等待6秒后放弃")',
     'docs/guide.md: 6秒 is none of the values'),
    ('docs/guide.md', 'looking at it every 20 ms.', 'looking at it every 50 毫秒.',
     'docs/guide.md: 50 毫秒 is none of the values'),
    ('docs/guide.md', 'waits at most 5 s for its list', 'waits at most 1 分钟 for its list',
     'docs/guide.md: 1 分钟 is none of the values'),
    ('docs/guide.md', 'reads one list.', 'reads one list of at most 65 KB.',
     'docs/guide.md: 65 KB is none of the values'),
]

# (page, text, planted in its place): the same values written otherwise, which the check passes.
NEIGHBOURS = [
    ('docs/bounds.md', '| 5 s, looked at every 20 ms |', '| 5,000 ms, looked at every 0.02 s |'),
    ('docs/guide.md', 'waits at most 5 s for its list', 'waits at most 5,000 ms for its list'),
    ('docs/guide.md', 'waits at most 5 s for its list', 'waits for its list ("最多等待5秒后放弃")'),
    ('docs/guide.md', 'looking at it every 20 ms.', 'looking at it every 20 毫秒, 0.02 seconds.'),
]


with open(check, encoding='utf-8') as f:
    CHECK = compile(f.read(), check, 'exec')


def run(pages, names=True):
    """The check's status and what it says, run as a program would run it, in this process: a
    program started for each of the many runs would cost more than the check itself."""
    argv = [check] + (['--names', os.path.join(fixture, 'names.txt')] if names else []) + ['--pages', pages, fixture]
    said, saved = io.StringIO(), sys.argv
    sys.argv = argv
    try:
        with contextlib.redirect_stdout(said), contextlib.redirect_stderr(said):
            exec(CHECK, {'__name__': '__main__', '__file__': check})
        status = 0
    except SystemExit as end:
        status = end.code if isinstance(end.code, int) else (0 if end.code is None else 1)
    except Exception:                                    # a crash of the check is its own failure
        said.write(traceback.format_exc())
        status = 2
    finally:
        sys.argv = saved
    return status, said.getvalue()


failures = []
with tempfile.TemporaryDirectory() as scratch:
    pages = os.path.join(scratch, 'pages')

    def fresh():
        shutil.rmtree(pages, ignore_errors=True)
        for page in PAGES:
            source, copy = os.path.join(fixture, page), os.path.join(pages, page)
            if os.path.isdir(source):
                shutil.copytree(source, copy)
            else:
                os.makedirs(os.path.dirname(copy), exist_ok=True)
                shutil.copy(source, copy)

    fresh()
    status, output = run(pages)
    if status != 0 or output:
        failures.append(f'the whole fixture fails (status {status}):\n{output}')
    status, output = run(pages, names=False)
    if status != 1 or 'no names file' not in output:
        failures.append(f'a run without the build\'s names passes (status {status}):\n{output}')
    def plant(page, text, planted):
        """The fixture's pages with planted in place of text on page; False where text is not once."""
        fresh()
        path = os.path.join(pages, page)
        with open(path, encoding='utf-8') as f:
            content = f.read()
        if content.count(text) != 1:
            failures.append(f'{page} holds {content.count(text)} of {text!r}, not one')
            return False
        with open(path, 'w', encoding='utf-8') as f:
            f.write(content.replace(text, planted))
        return True

    for page, text, planted, said in FAULTS:
        if plant(page, text, planted):
            status, output = run(pages)
            if status != 1 or said not in output:
                failures.append(f'{planted!r} in {page}: status {status}, not saying {said!r}:\n{output}')
    for page, text, planted in NEIGHBOURS:
        if plant(page, text, planted):
            status, output = run(pages)
            if status != 0 or output:
                failures.append(f'{planted!r} in {page}, the same values, fails (status {status}):\n{output}')

for failure in failures:
    print(failure)
if not failures:
    print(f'Each of the {len(FAULTS)} planted faults found; the whole fixture passes, and so do its '
          f'{len(NEIGHBOURS)} values written otherwise.')
sys.exit(1 if failures else 0)
