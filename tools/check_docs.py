#!/usr/bin/env python3
"""Checks the notes under docs/ against the tree; prints each fault and ends with status 1 on any.

- every relative link of docs/*.md, README.md, bench/README.md and tests/fuzz/README.md names a
  file that exists and, after "#", a heading of it;
- every file a row of docs/bounds.md names as where its bound lives exists;
- every header named in backticks (`<base/XmlBounds.h>`, `core/panels/PanelFetch_p.h`, `Foo.h`)
  exists in the tree;
- every benchmark program named (`bench_<part>_<Name>`) is a target under bench/, and every row
  that docs/testing.md names for it ("...") is part of a row's name in its sources;
- every ctest name of the form `<folder>_<Name>` named in backticks is made by a CMakeLists.txt.

tools/check_docs.py [source folder]
"""
import glob
import os
import re
import sys

root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
faults = []


def read(path):
    with open(os.path.join(root, path), encoding='utf-8') as f:
        return f.read()


def slug(heading):
    text = heading.strip().lower()
    text = re.sub(r'[^\w\- ]', '', text)
    return text.replace(' ', '-')


def anchors(path):
    return {slug(m.group(1)) for m in re.finditer(r'^#+\s+(.*)$', read(path), re.M)}


pages = sorted(glob.glob(os.path.join(root, 'docs', '*.md')))
documents = [os.path.relpath(p, root) for p in pages] + ['README.md', 'bench/README.md', 'tests/fuzz/README.md']

# Links.
for doc in documents:
    for m in re.finditer(r'\]\(([^)\s]+)\)', read(doc)):
        target = m.group(1)
        if re.match(r'[a-z]+:', target):
            continue
        path, _, anchor = target.partition('#')
        resolved = os.path.normpath(os.path.join(os.path.dirname(doc), path)) if path else doc
        if not os.path.exists(os.path.join(root, resolved)):
            faults.append(f'{doc}: link to a missing file: {target}')
        elif anchor and resolved.endswith('.md') and anchor not in anchors(resolved):
            faults.append(f'{doc}: link to a missing heading: {target}')

# Files of the bounds table.
for line in read('docs/bounds.md').splitlines():
    cells = [c.strip() for c in line.strip().strip('|').split('|')]
    if len(cells) == 5 and cells[0] not in ('Subject', '---'):
        for where in re.findall(r'`([^`]+)`', cells[4]):
            if not os.path.exists(os.path.join(root, where)):
                faults.append(f'docs/bounds.md: "{cells[1]}" lives in a missing file: {where}')

# Every source file of the tree, by name.
tree = {}
for folder in ('platform', 'libs', 'modules', 'apps', 'tests', 'bench', 'resources', 'cmake', 'tools'):
    for dirpath, _, files in os.walk(os.path.join(root, folder)):
        for name in files:
            tree.setdefault(name, []).append(os.path.relpath(os.path.join(dirpath, name), root))
cmake_text = '\n'.join(read(p) for names in tree.values() for p in names
                       if p.endswith('CMakeLists.txt') or p.endswith('.cmake'))

for page in pages:
    doc = os.path.relpath(page, root)
    text = read(doc)
    for token in re.findall(r'`([^`\s]+)`', text):
        header = token.strip('<>')
        if re.fullmatch(r'[\w/.-]+\.h', header) and header != '_p.h':
            name = os.path.basename(header)
            if not any(p.endswith(header) for p in tree.get(name, [])):
                faults.append(f'{doc}: no header {token}')
        if re.fullmatch(r'bench_[a-z]+_[A-Za-z]+', token) and f'add_executable({token} ' not in cmake_text \
                and not re.search(rf'bench_{token.split("_")[1]}_\$\{{bench\}}', cmake_text):
            faults.append(f'{doc}: no benchmark {token}')
        test = re.fullmatch(r'([a-z][a-z-]*)_([A-Z]\w+)', token)
        if test and not token.startswith(('kov_', 'bench_', 'fuzz_')):
            folder, name = test.groups()
            # A name may be made of two words of a foreach (launcher_KeptFilesTelling + Fluxbox).
            made = (token in cmake_text or f'tst_{name}.cpp' in tree
                    or re.search(rf'\b{re.escape(name)}\b', cmake_text)
                    or any(re.search(rf'{re.escape(folder)}_{re.escape(name[:i])}\b', cmake_text)
                           and re.search(rf'\b{re.escape(name[i:])}\b', cmake_text)
                           for i in range(1, len(name))))
            if not made:
                faults.append(f'{doc}: no test {token}')

# Benchmark rows named on the testing page.
for line in read('docs/testing.md').splitlines():
    m = re.match(r'\| `(bench_\w+)` \| (.*) \|$', line)
    if not m:
        continue
    program = m.group(1)
    part, name = program.split('_', 2)[1:]
    sources = [p for p in tree.get(f'bench_{name}.cpp', []) if f'/{part}/' in p]
    if not sources:
        faults.append(f'docs/testing.md: no source of {program}')
        continue
    text = ''.join(read(p) for p in sources)
    text += ''.join(read(p) for p in glob.glob(os.path.join(root, 'bench/support/*.h')))
    for row in re.findall(r'"([^"]+)"', m.group(2)):
        row = row.rstrip('…').rstrip()
        if row not in text:
            faults.append(f'docs/testing.md: {program} has no row "{row}"')

for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
