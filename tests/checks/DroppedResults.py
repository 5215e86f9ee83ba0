#!/usr/bin/env python3
"""A dropped result of a write is an error in every source the build compiles; else it fails.

DroppedResults.py <compile_commands.json> <C++ compiler> <stamp>

Every writer of the databases tells whether it stored ([[nodiscard]]), and the build makes a caller
that drops the answer an error (-Werror=unused-result, top CMakeLists.txt). For each set of flags
the build gives a C++ source (its compile command without the source, its output, its include
folders and its definitions), a call that drops a [[nodiscard]] result must fail to compile, and
the same call that uses it must compile. Flags that let the drop through fail the check, naming
the targets that use them; so do flags with which the probe cannot be told. The stamp is written
when every set holds, naming the sets checked: sets the stamp names already are not compiled again.
"""
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

commands_file, compiler, stamp = sys.argv[1:4]

PROBE = '''// A writer that tells whether it stored, as the database's writers do.
[[nodiscard]] static bool store() { return true; }

int probe()
{
#ifdef KOV_DROPS_THE_RESULT
    store();
    return 0;
#else
    return store() ? 0 : 1;
#endif
}
'''
# Flags that name what one source reads or writes, alone or with the argument after them.
WITH_ARGUMENT = {'-o', '-MT', '-MF', '-MQ', '-I', '-isystem', '-iquote', '-idirafter', '-include', '-D', '-U'}
ALONE = re.compile(r'-(c|MD|MMD|I.+|D.+|U.+)$')


def flags_of(entry):
    """The compiler and the flags of one compile command, or None for another compiler's."""
    words = shlex.split(entry['command']) if 'command' in entry else list(entry['arguments'])
    wanted = os.path.realpath(compiler)
    at = next((i for i, w in enumerate(words) if os.path.realpath(w) == wanted
               or os.path.basename(w) == os.path.basename(compiler)), None)
    if at is None:
        return None
    source = os.path.normpath(os.path.join(entry['directory'], entry['file']))
    flags, skip = [], False
    for word in words[at + 1:]:
        if skip:
            skip = False
        elif word in WITH_ARGUMENT:
            skip = True
        elif ALONE.match(word) or os.path.normpath(os.path.join(entry['directory'], word)) == source:
            continue
        else:
            flags.append(word)
    return words[at], tuple(flags)


def target_of(entry):
    m = re.search(r'CMakeFiles/([^/]+)\.dir/', entry.get('output', '') or entry.get('command', ''))
    return m.group(1) if m else entry['file']


with open(commands_file, encoding='utf-8') as f:
    entries = json.load(f)
sets = {}
for entry in entries:
    found = flags_of(entry)
    if found:
        sets.setdefault(found, set()).add(target_of(entry))

with open(__file__, encoding='utf-8') as f:
    checked = hashlib.sha256((repr(sorted(sets)) + f.read()).encode()).hexdigest()
if os.path.exists(stamp):
    with open(stamp, encoding='utf-8') as f:
        if f.readline().strip() == checked:
            os.utime(stamp)
            sys.exit(0)

faults = []
with tempfile.TemporaryDirectory() as scratch:
    probe = os.path.join(scratch, 'probe.cpp')
    with open(probe, 'w', encoding='utf-8') as f:
        f.write(PROBE)

    def compiles(program, flags, drops):
        command = [program, *flags, '-fsyntax-only'] + (['-DKOV_DROPS_THE_RESULT'] if drops else []) + [probe]
        done = subprocess.run(command, capture_output=True, text=True, cwd=scratch)
        return done.returncode == 0, done.stderr

    for (program, flags), targets in sorted(sets.items()):
        named = ', '.join(sorted(targets)[:5]) + (f' and {len(targets) - 5} more' if len(targets) > 5 else '')
        used, said = compiles(program, flags, False)
        if not used:
            faults.append(f'the probe does not compile with the flags of {named}: {" ".join(flags)}\n{said}')
            continue
        dropped, said = compiles(program, flags, True)
        if dropped or 'unused-result' not in said:
            faults.append(f'a dropped result of a write is not an error in {named}: {" ".join(flags)}')

if not sets:
    faults.append(f'{commands_file} holds no command of {compiler}')
for fault in faults:
    print(fault)
if faults:
    sys.exit(1)
with open(stamp, 'w', encoding='utf-8') as f:
    f.write(f'{checked}\n{len(sets)} sets of flags of {len(entries)} commands checked\n')
