#!/usr/bin/env python3
"""Checks that the notes name only what the tree holds; prints each fault, ends with status 1 on any.

tools/check_docs.py [--names <build>/tests/checks/names.txt] [--pages <folder>] [source folder]

The pages are docs/*.md, README.md, bench/README.md and tests/fuzz/README.md, read from --pages
(a folder laid out as the source folder) where given. The names file is the build's own list of
its ctest names and their programs, its targets and each program's sources, written by
tests/checks/CMakeLists.txt; ctest's checks_Docs passes it. Without it no test or benchmark can be
checked, which is a fault.

What a page gives, and what must hold of it:
- a relative link names a file that exists and, after "#", a heading of it;
- a path in backticks (`libs/core/panels/HtmlEncoding.cpp`, `modules/mainwindow/`, with or without
  a line suffix ":149" or ":42-58", which the file's length must hold) exists: from the source
  folder when its first part is there, else (`core/panels/PanelFetch_p.h`, `Foo.cpp`) as the end of
  a path of the tree, for files of code, scripts, CMake, forms and style sheets; a part in angle
  brackets, "…" or "*" stands for any. `./bench/<name>`, `bench/<name>` and `tests/<name>` may
  name a program the build makes there (a target); `./tests/tst_<ctest name>` a test program;
- a header (`<base/XmlBounds.h>`) is a file of the tree;
- a ctest name (`core_PictureRebuild`, `checktabs_UploadWorker_<module>`) is a test of the build,
  `fuzz_<name>` a fuzz target of tests/fuzz/CMakeLists.txt, `tst_<name>` a test program or class,
  `<name>_objects` a target;
- a test row named with its program, right after it (`core_PictureRebuild` `rowName`) or in the
  list that follows it (`program` (`rowA`, `rowB`), `program` `rowA` (...), `rowB`: the list ends
  at ";", ".", ":" or its closing parenthesis), is a test function (a private slot) of the
  program's sources; on command lines, `tests/tst_<ctest name> <row>` likewise;
- a quoted row after "row" or "rows" belongs to the programs or test function named last before
  it in its list item (`program`, `program`: rows "a", "b"): a data row of a test program (text of
  a string of its sources), or part of a row's name of a benchmark ("…" ends the part); so is each
  quoted row of a table row that begins with a benchmark, and each quoted argument after
  `./bench/<name>` on a command line;
- a benchmark (`bench_mainwindow_Backup`), wherever a name or command line gives it, is a benchmark
  target of the build;
- a qualified name (`DbOperation::writeInParts`, `vorn::VornLink`, `SsoLink::useShortDeadline()`)
  names a class, struct, namespace or enum defined in the tree whose body declares the member, or
  which the code qualifies with it; a CamelCase name (`LetGoThreads`) is a class, struct,
  namespace, enum or type alias defined in the tree, or what else the build or the code names so:
  a target, a fuzz target, a function or constant it declares, a function it calls, a file
  (`KeyPressesDriver`), a string of the code (a service operation, a header's name); a lowerCamel
  name or one called (`stayOutOfExit()`, `writeInParts`) is declared in the tree. Qt's (Q…) and
  std's names are not the tree's and pass. A name that is none of the code's is written in plain
  text or quotes, not in backticks;
- a name of the program's own variables and macros (`KOV_SOAP_REPLY_CAP`), CMake functions and
  targets (`kov_add_test`, `kovbase`) occurs in the tree;
- the abbreviations glossary.md explains (the names in backticks before an item's first ":") are
  parts of names of the code or the build;
- in docs/bounds.md each row's files exist and its value is what they hold: each number of the
  Value cell outside backticks and parentheses (parentheses hold what is derived or explained),
  scaled by its unit (s: s, ms, µs or ns; ms: ms, µs or ns; µs: µs or ns; KiB, Ki: units or bytes;
  MiB: units, KiB or bytes; MB: the same or millions of bytes; GiB: units, MiB, KiB or bytes; %:
  itself or a fraction; minute: minutes, s or ms; else itself), must be
    - where the row names in backticks (in its Bound or Value) constants whose value the files, or
      those of their class where qualified (`XmlBounds::MaxDepth`), give by a constant expression:
      the value of its own constant, the numbers and the constants paired in their order where
      the row states as many numbers as it names such constants (`kLockRetryMs`, `kLockWaitMs`:
      "every 20 ms for at most 5 s"), else the value of one of them; a product ("2 x 4,096 x
      4,096") is one number; a time, where the constant's name gives its unit (`kWaitMs`,
      `KOV_WAIT_SECONDS`), in that unit (5 ms is not the 5,000 of `kWaitMs`). Values swapped, or the
      value of another constant of the files, fail;
    - else, where it names a constant the files define (declared const, constexpr or #define), a
      function they define whose first statement returns its value
      (`SqlCipherDriver::busyCommitWaitMs`), or a call they make with a number
      (`QThreadPool::setMaxThreadCount`): a number of those statements or of the constants these
      use, wherever these are defined, or the value of one of their constant expressions;
    - else a number of the files' code (their strings included, not their comments), or the value
      of one of its constant expressions; in CMake, shell and Python files any number.
  A value changed on the page then fails unless its files hold the new value too; a row whose
  figure is common in its files names the constant that holds it;
- on every other page, a quantity (a number with a unit of time, of size, of pixels or "%",
  written short, spelt out or in Chinese: "20 ms", "20 milliseconds", "20 毫秒", "等待5秒") in a
  list item, table row or paragraph that names in backticks what a row of docs/bounds.md names (a
  name of its Bound or Value, one of its files, or the class a file is named after:
  `DatabaseFileCopy`, `<TestBound.h>`) is one of the values those rows state in that kind of unit
  (parentheses included), scaled by its unit, or a number they state without one; a quantity
  after "some", "about" and the like is a guess and passes, as do quantities where the rows state
  none of their kind, and command lines. bench/README.md gives measured figures: only a quantity
  after "every", "at most", "within" and the like is a bound there.
"""
import argparse
import ast
import fnmatch
import functools
import os
import re
import sys

TREE_FOLDERS = ('platform', 'libs', 'modules', 'apps', 'tests', 'bench', 'resources', 'cmake', 'tools', 'data')
CODE_ENDINGS = ('.h', '.cpp', '.c')
SOURCE_ENDINGS = CODE_ENDINGS + ('.sh', '.py', '.cmake', '.ui', '.qss', '.qrc')
KEYWORDS = {'return', 'new', 'delete', 'else', 'case', 'throw', 'sizeof', 'emit', 'Q_EMIT', 'goto',
            'co_return', 'co_await', 'co_yield', 'do', 'if', 'while', 'for', 'switch', 'catch',
            'typeid', 'decltype', 'alignof', 'noexcept', 'static_assert', 'defined', 'not', 'and', 'or'}

parser = argparse.ArgumentParser(description='Checks the notes under docs/ against the tree.')
parser.add_argument('--names', help="the build's list of tests, targets and sources")
parser.add_argument('--pages', help="a folder whose pages are read in place of the source folder's")
parser.add_argument('root', nargs='?', default=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
args = parser.parse_args()
root = os.path.abspath(args.root)
pages_root = os.path.abspath(args.pages) if args.pages else root
faults = []


def read(path, base=root):
    with open(os.path.join(base, path), encoding='utf-8', errors='replace') as f:
        return f.read()


# ---- The tree: files, folders, what the code declares ----------------------------------------

# A folder with notes of its own is another tree (this check's fixture): its files are paths of
# this one, its names not.
files, folders, others = set(), set(), []
for top in sorted(os.listdir(root)):
    if top.startswith(('.', 'build')):
        continue
    if os.path.isfile(os.path.join(root, top)):
        files.add(top)
        continue
    for dirpath, dirnames, names in os.walk(os.path.join(root, top)):
        dirnames[:] = [d for d in dirnames if not d.startswith('.')]
        rel = os.path.relpath(dirpath, root)
        if 'docs' in dirnames:
            others.append(rel + os.sep)
        folders.add(rel)
        files.update(os.path.join(rel, name) for name in names)
others = tuple(others)
by_name = {}
for path in files:
    if not path.startswith(others):
        by_name.setdefault(os.path.basename(path), []).append(path)

# Comments blanked; for the code's shape, the text of strings too. Lengths stay.
LEXEME = re.compile(r'R"([^(\s]{0,16})\((?:.|\n)*?\)\1"|//[^\n]*|/\*(?:.|\n)*?\*/'
                    r'|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])\'')


def blank(text):
    if '\n' not in text:
        return ' ' * len(text)
    return '\n'.join(' ' * len(line) for line in text.split('\n'))


def plain_and_shape(text):
    """The text with its comments blanked, and its shape: the text of its strings blanked too."""
    plain, shaped, at = [], [], 0
    for m in LEXEME.finditer(text):
        s, before = m.group(0), text[at:m.start()]
        if s[0] == '/':
            plain += [before, blank(s)]
            shaped += [before, blank(s)]
        else:
            plain += [before, s]
            shaped += [before, s[0] + blank(s[1:-1]) + s[-1]]
        at = m.end()
    return ''.join(plain) + text[at:], ''.join(shaped) + text[at:]


code_files = sorted(p for p in files if p.endswith(CODE_ENDINGS) and p.split(os.sep)[0] in TREE_FOLDERS
                    and not p.startswith(others))
raw = {p: read(p) for p in code_files}
plain, shaped = {}, {}
for path, text in raw.items():
    plain[path], shaped[path] = plain_and_shape(text)

TYPE = re.compile(r'\b(class|struct|union|namespace|enum\s+class|enum\s+struct|enum)\s+'
                  r'(?:(?:[A-Z_][A-Z0-9_]*|alignas\([^)]*\))\s+)*(\w+(?:::\w+)*)\s*(?:final\s*)?(:[^;{}()]*)?\{')
ALIAS = re.compile(r'\busing\s+(\w+)\s*=|\btypedef\b[^;{}]*?\b(\w+)\s*;')
BRACE = re.compile(r'[{}]')


def body_names(text, start):
    """The names a body that opens at text[start] declares: its own level, and its enums' values."""
    level, kept, mark, enum_from = 0, [], start + 1, None
    for m in BRACE.finditer(text, start):
        if m.group(0) == '{':
            level += 1
            if level == 2:
                kept.append(text[mark:m.start()])
                statement = re.split(r'[;}]', text[mark:m.start()])[-1]
                enum_from = m.end() if re.search(r'\benum\b', statement) else None
        else:
            level -= 1
            if level == 1:
                if enum_from is not None:
                    kept.append(text[enum_from:m.start()])
                mark = m.end()
            elif level == 0:
                kept.append(text[mark:m.start()])
                break
    return set(re.findall(r'\b[A-Za-z_]\w*\b', ' '.join(kept)))


types, type_files = {}, {}       # name -> the names its bodies declare; -> the files defining it
for path, text in shaped.items():
    for m in TYPE.finditer(text):
        *outer, name = m.group(2).split('::')
        types.setdefault(name, set()).update(body_names(text, m.end() - 1))
        type_files.setdefault(name, set()).add(path)
        for i, part in enumerate(outer):       # namespace a::b { ... }
            types.setdefault(part, set()).add((outer + [name])[i + 1])
    for m in ALIAS.finditer(text):
        types.setdefault(m.group(1) or m.group(2), set())
qualified, declared, called, strings, words = set(), set(), set(), set(), set()
# A name's pattern ends at its word's end: a name is never a prefix of a longer word, and trying
# each prefix of every word of the tree cost a third of the check.
DECLARATION = re.compile(r'\b(\w+)\b(?=(?:\s*[*&]+)?\s*\b([A-Za-z_]\w*)\s*[(=;{\[,)])|'
                         r'(?:::|~|[*&>])\s*([A-Za-z_]\w*)\s*(?=[(=;{\[])')
for path, text in shaped.items():
    qualified.update(re.findall(r'\b(\w+)\b\s*::\s*(~?\w+)', text))
    called.update(re.findall(r'\b([A-Za-z_]\w*)\b\s*\(', text))
    strings.update(re.findall(r'"(\w+)"', plain[path]))
    words.update(re.findall(r'\w+', plain[path]))
    for m in DECLARATION.finditer(text):
        if m.group(3):
            declared.add(m.group(3))
        elif m.group(1) not in KEYWORDS and not m.group(1).isdigit():
            declared.add(m.group(2))
stems = {os.path.splitext(os.path.basename(p))[0] for p in code_files}
for path in sorted(files):
    if path.endswith(('.cmake', 'CMakeLists.txt', '.sh', '.py', '.ui', '.qss', '.qrc')) \
            and (path.split(os.sep)[0] in TREE_FOLDERS or os.sep not in path) and not path.startswith(others):
        words.update(re.findall(r'\w+', read(path)))
identifiers = '\n'.join(sorted(words))


def is_part_of_a_name(term):
    """Whether an abbreviation occurs in a name of the code or the build (glossary.md)."""
    return re.search(re.escape(term).replace(r'\*', r'\w*'), identifiers) is not None


# ---- The build's names ----------------------------------------------------------------------

tests, programs, targets = set(), {}, {}
if args.names:
    for line in read(os.path.abspath(args.names), '/').splitlines():
        kind, *rest = line.split()
        if kind == 'test':
            tests.add(rest[0])
        elif kind == 'program':
            programs[rest[0]] = rest[1]
        elif kind == 'target':
            targets[rest[0]] = [p for p in rest[1:] if p in files]
else:
    faults.append('no names file of a build (--names): no test or benchmark can be checked')
fuzz_targets = set()
if 'tests/fuzz/CMakeLists.txt' in files:
    fuzz_targets = {'fuzz_' + n for n in
                    re.findall(r'^\s*kov_add_fuzz_target\((\w+)', read('tests/fuzz/CMakeLists.txt'), re.M)}
benchmarks = {t for t in targets if t.startswith('bench_')}


def sources_of(target):
    """A program's sources and the headers beside them that they include."""
    found = list(targets.get(target, []))
    for path in list(found):
        for header in re.findall(r'#\s*include\s+"([^"]+)"', raw.get(path, '')):
            beside = os.path.normpath(os.path.join(os.path.dirname(path), header))
            if beside in raw and beside not in found:
                found.append(beside)
    return found


SLOTS = re.compile(r'\bprivate\s+(?:slots|Q_SLOTS)\s*:')
LABEL = re.compile(r'\b(?:public|protected|private|signals|Q_SIGNALS)\b[\w\s]*:(?!:)|[{}]')


def private_slots(text):
    """The functions declared under "private slots:", to the next label or the class's end."""
    found = set()
    for m in SLOTS.finditer(text):
        level, mark, kept = 0, m.end(), []
        for n in LABEL.finditer(text, m.end()):
            token = n.group(0)
            if token == '{':
                if level == 0:
                    kept.append(text[mark:n.start()])
                level += 1
            elif token == '}':
                level -= 1
                if level < 0:
                    kept.append(text[mark:n.start()])
                    break
                if level == 0:
                    mark = n.end()
            elif level == 0:
                kept.append(text[mark:n.start()])
                break
        found.update(re.findall(r'\bvoid\s+(\w+)\s*\(', ' '.join(kept)))
    return found


rows_cache = {}


def rows_of(program):
    """A ctest's or benchmark's test functions and the text of its sources' strings."""
    if program not in rows_cache:
        functions, texts = set(), []
        paths = sources_of(programs.get(program, program))
        if program.startswith('bench_'):
            paths += sorted(p for p in code_files if p.startswith('bench/support/'))
        for path in paths:
            if path in shaped:
                functions.update(private_slots(shaped[path]))
                texts.extend(re.findall(r'"((?:\\.|[^"\\\n])*)"', plain[path]))
        rows_cache[program] = (functions, '\n'.join(texts))
    return rows_cache[program]


def row_fault(owners, row):
    part = row.split('…')[0].rstrip() if any(o.startswith('bench_') for o in owners) else row
    if any(part in rows_of(o)[1] for o in owners):
        return None
    kind = 'row' if owners[0].startswith('bench_') else 'data row'
    return f'{" or ".join(owners)} has no {kind} "{row}"'


# ---- Names on the pages ---------------------------------------------------------------------

def slug(heading):
    text = heading.strip().lower()
    text = re.sub(r'[^\w\- ]', '', text)
    return text.replace(' ', '-')


def anchors(path):
    return {slug(m.group(1)) for m in re.finditer(r'^#+\s+(.*)$', read(path, pages_root), re.M)}


def as_glob(path):
    return re.sub(r'<[^<>]*>|…|\.\.\.', '*', path)


def path_fault(token):
    """Why a path given in backticks is not the tree's, or None."""
    path, lines = token, None
    m = re.fullmatch(r'(.+?):(\d+)(?:-(\d+))?', token)
    if m:
        path, lines = m.group(1), int(m.group(3) or m.group(2))
    path = path.rstrip('/')
    if path.startswith('./'):
        path = path[2:]
    built = re.fullmatch(r'(bench|tests)/([\w<>-]+)', path)
    if built and path not in files and path not in folders:
        name = as_glob(built.group(2))
        if fnmatch.filter(targets, name) or fnmatch.filter(('tst_' + p for p in programs), name):
            return None
        return f'no program {path} of the build' if args.names else None
    pattern = as_glob(path)
    first = pattern.split('/')[0]
    if first in files or first in folders:
        if '*' in pattern:
            return None if fnmatch.filter(files | folders, pattern) else f'no file or folder {token}'
        if path not in files and path not in folders:
            return f'no file or folder {token}'
    elif pattern.endswith(SOURCE_ENDINGS):
        candidates = [p for n in fnmatch.filter(by_name, os.path.basename(pattern)) for p in by_name[n]]
        if not any(fnmatch.fnmatch(p, pattern) or fnmatch.fnmatch(p, '*/' + pattern) for p in candidates):
            return f'no file {token}'
        path = next((p for p in candidates if p == path or p.endswith('/' + path)), None)
    else:
        return None
    if lines and path in files and lines > read(path).count('\n') + 1:
        return f'{token}: past the end of the file'
    return None


def is_program_name(token):
    return (re.fullmatch(r'[a-z][a-z0-9-]*_[A-Z][\w<>]*', token) is not None
            and not token.startswith(('kov_', 'bench_', 'tst_')))


def program_fault(token):
    """A ctest name, fuzz target or tst_ program, with <...> standing for any part."""
    pattern = as_glob(token)
    if token.startswith('fuzz_'):
        return None if fnmatch.filter(fuzz_targets | tests, pattern) else f'no fuzz target {token}'
    if token.startswith('tst_'):
        if pattern == 'tst_*' or token[4:] in programs or token in targets or token in types:
            return None
        return f'no test program {token}'
    if not args.names:
        return None
    return None if fnmatch.filter(tests, pattern) else f'no test {token}'


def qualified_fault(token):
    parts = re.sub(r'<[^<>]*>', '', token).split('::')
    if parts[-1] == '':
        parts = parts[:-1]
    if parts[0] in ('std', 'Qt') or re.match(r'Q[A-Z]', parts[0]):
        return None
    if parts[0] not in types:
        return f'no class or namespace {parts[0]} ({token})'
    for outer, inner in zip(parts, parts[1:]):
        if inner not in types.get(outer, ()) and (outer, inner) not in qualified:
            return f'{outer} declares no {inner} ({token})'
    return None


def camel_fault(token):
    name = re.sub(r'<[^<>]*>|\(.*\)$', '', token).lstrip('~')
    if '*' in name:
        known = set(types) | strings
        return None if fnmatch.filter(known, name) else f'no class {token}'
    if name in types or name in targets or 'fuzz_' + name in fuzz_targets or name in stems \
            or name in strings or name in declared or name in called:
        return None
    return f'no class {token}'


def name_fault(token):
    """Why one name in backticks is not the tree's, or None."""
    token = re.sub(r'<[^<>]*>', lambda m: m.group(0).replace(' ', '-'), token.strip())
    call = re.fullmatch(r'([\w:~<>]+)\((.*)\)', token)
    name = call.group(1) if call else token
    if (' ' in token or '=' in token) and not call:
        first = token.split()[0]
        if '/' in first and not first.startswith(('~', '$')) and '=' not in first:
            return path_fault(first)
        return None
    if token.startswith(('_', '.', '-', '~', '$')):
        return None
    header = re.fullmatch(r'<([\w/.-]+\.h)>', token)
    if header:
        name = os.path.basename(header.group(1))
        if not any(p.endswith('/' + header.group(1)) or p == header.group(1) for p in by_name.get(name, [])):
            return f'no header {token}'
        return None
    if token.startswith('<'):
        return None
    if '/' in token:
        if re.match(r'(text|application|image|binary|multipart)/|https?:', token):
            return None
        return path_fault(token)
    if re.fullmatch(r'[\w.*<>…-]+\.\w+', token) and '::' not in token:
        return path_fault(token) if token.endswith(SOURCE_ENDINGS) else None
    if token.startswith('bench_'):
        return None                                      # checked with every benchmark named
    if re.fullmatch(r'\w+_objects', token):
        return None if token in targets or not args.names else f'no target {token}'
    if is_program_name(token) or re.fullmatch(r'(tst|fuzz)_[\w<>-]+', token):
        return program_fault(token)
    if '::' in name:
        return qualified_fault(name)
    if re.match(r'Q[A-Z]|q[A-Z]', name):
        return None
    if re.fullmatch(r'[A-Z][A-Za-z0-9]*[a-z][A-Za-z0-9]*(<.*>)?\*?|[A-Z]\w*\*', name):
        return camel_fault(name)
    if re.fullmatch(r'[a-z]\w*', name) and not name.startswith('kov') and '_' not in name \
            and (call or re.search(r'[A-Z]', name)):
        return None if name in declared else f'no function {name}'
    if re.fullmatch(r'kov\w*', name):
        if name in targets or name in words:
            return None
        return f'no target or CMake function {name}' if args.names else None
    if re.fullmatch(r'KOV_[A-Z0-9_]+', name):
        if name in words:
            return None
        return f'no variable or macro {name}'
    return None


def items(text):
    """A page's list items, table rows and paragraphs, each as one text."""
    found, current = [], []
    for line in text.splitlines():
        if not line.strip() or re.match(r'\s*(?:[-*]|\d+\.)\s|\||#', line):
            if current:
                found.append('\n'.join(current))
            current = [line] if line.strip() else []
        else:
            current.append(line)
    if current:
        found.append('\n'.join(current))
    return found


# An item's parts: a name in backticks, a quoted text, a parenthesis, an end, a separator, a word.
PART = re.compile(r'`([^`]+)`|"([^"\n]+)"|(\()|(\))|(;|[.:](?=\s|$))|(,|\band\b|\bor\b)|([\w-]+|\S)')
ROW = re.compile(r'[a-z][a-z0-9]*[A-Z]\w*')


def parts(item):
    kinds = ('name', 'quote', 'open', 'close', 'end', 'comma', 'word')
    return [next((k, v) for k, v in zip(kinds, m.groups()) if v is not None) for m in PART.finditer(item)]


def listed_rows(seq, i):
    """The places of the rows in the list that follows the program at seq[i]."""
    rows, j, level = [], i + 1, 0
    if j < len(seq) and seq[j][0] == 'open':
        level, j = 1, j + 1
    # "and" or "or" right after a row joins the next; elsewhere it is the row's own text.
    depth, expecting, after_row = level, True, False
    while j < len(seq):
        kind, value = seq[j]
        if kind == 'open':
            depth += 1
        elif kind == 'close':
            depth -= 1
            if depth < level:
                break
        elif depth == level:
            if expecting:
                if kind != 'name' or not ROW.fullmatch(value):
                    break
                rows.append(j)
                expecting, after_row = False, True
                j += 1
                continue
            if kind == 'comma' and (value == ',' or after_row):
                expecting = True
            elif kind == 'end':
                break
        after_row = False
        j += 1
    return rows


def bench_in(value):
    m = re.search(r'\bbench_[a-z]+_\w+', value)
    return m.group(0) if m else None


def check_item(doc, item):
    # A quoted row may run on to the next line of its item.
    if not item.startswith('|'):
        item = re.sub(r'[ \t]*\n[ \t]*', ' ', item)
    seq = parts(item)
    # Test functions in the list after their program.
    for i, (kind, value) in enumerate(seq):
        if kind == 'name' and is_program_name(value) and value in tests:
            for j in listed_rows(seq, i):
                if seq[j][1] not in rows_of(value)[0]:
                    faults.append(f'{doc}: {value} has no test function {seq[j][1]}')
    if not args.names:
        return
    # Quoted rows: all of a table row that begins with a benchmark; else after "row" or "rows".
    if item.startswith('|'):
        cells = item.strip().strip('|').split('|')
        program = bench_in(cells[0])
        if program in benchmarks:
            for row in re.findall(r'"([^"\n]+)"', '|'.join(cells[1:])):
                fault = row_fault([program], row)
                if fault:
                    faults.append(f'{doc}: {fault}')
        return
    # Rows are collected at the depth of parentheses of their "row" or "rows", to its end.
    owners, depth, collecting, joining = [], 0, None, False
    for kind, value in seq:
        if kind == 'open':
            depth += 1
        elif kind == 'close':
            depth -= 1
            if collecting is not None and depth < collecting:
                collecting = None
        elif collecting is not None and depth > collecting:
            continue
        elif kind == 'name':
            program = bench_in(value) if bench_in(value) in benchmarks else value
            if program in benchmarks or program in tests:
                owners = owners + [program] if joining else [program]
            elif ROW.fullmatch(value):
                having = sorted(t for t in programs if value in rows_of(t)[0])
                owners = having or owners
            collecting, joining = None, False
        elif kind == 'comma':
            joining = bool(owners)
        elif kind == 'word' and value in ('row', 'rows'):
            collecting, joining = (depth if owners else None), False
        elif kind == 'quote' and collecting is not None:
            fault = row_fault(owners, value)
            if fault:
                faults.append(f'{doc}: {fault}')
        elif kind == 'end':
            collecting, joining = None, False
        elif kind == 'word':
            joining = False


def check_commands(doc, text):
    """Programs run on the pages' command lines (indented blocks): benchmarks, test programs."""
    for line in text.splitlines():
        if not line.startswith('    ') or '`' in line or not args.names:
            continue
        m = re.search(r'\./bench/(bench_\w+)((?:\s+"[^"]*")*)', line)
        if m:
            for row in re.findall(r'"([^"]*)"', m.group(2)):
                fault = row_fault([m.group(1)], row) if m.group(1) in benchmarks else None
                if fault:
                    faults.append(f'{doc}: {fault}')
        m = re.search(r'\btests/tst_([\w-]+)(?:\s+([a-z]\w*))?', line)
        if m:
            if m.group(1) not in programs:
                faults.append(f'{doc}: no test program tests/tst_{m.group(1)}')
            elif m.group(2) and ROW.fullmatch(m.group(2)) and m.group(2) not in rows_of(m.group(1))[0]:
                faults.append(f'{doc}: {m.group(1)} has no test function {m.group(2)}')
        for name in re.findall(r"ctest\b.*?-R\s+'\^([\w-]+)\$'", line):
            if name not in tests:
                faults.append(f'{doc}: no test {name}')


pages = sorted(os.path.join('docs', p) for p in os.listdir(os.path.join(pages_root, 'docs')) if p.endswith('.md'))
documents = pages + [p for p in ('README.md', 'bench/README.md', 'tests/fuzz/README.md')
                     if os.path.exists(os.path.join(pages_root, p))]

for doc in documents:
    text = read(doc, pages_root)
    for m in re.finditer(r'\]\(([^)\s]+)\)', text):
        target = m.group(1)
        if re.match(r'[a-z]+:', target):
            continue
        path, _, anchor = target.partition('#')
        resolved = os.path.normpath(os.path.join(os.path.dirname(doc), path)) if path else doc
        if resolved.endswith('.md'):
            exists = os.path.exists(os.path.join(pages_root, resolved))
        else:
            exists = resolved in files or resolved.rstrip('/') in folders
        if not exists:
            faults.append(f'{doc}: link to a missing file: {target}')
        elif anchor and resolved.endswith('.md') and anchor not in anchors(resolved):
            faults.append(f'{doc}: link to a missing heading: {target}')
    if args.names:
        for program in sorted(set(re.findall(r'\bbench_[a-z]+_[A-Za-z0-9_]+', text))):
            if program not in benchmarks:
                faults.append(f'{doc}: no benchmark {program}')
    # The abbreviations the glossary explains are parts of names, checked as such below.
    named = re.sub(r'^- [^:]*:', '', text, flags=re.M) if doc == 'docs/glossary.md' else text
    for token in re.findall(r'`([^`\n]+)`', named):
        fault = name_fault(token)
        if fault:
            faults.append(f'{doc}: {fault}')
    for item in items(text):
        check_item(doc, item)
        if doc == 'docs/glossary.md' and item.startswith('- '):
            for term in re.findall(r'`([^`]+)`', item.split(': ')[0]):
                if not is_part_of_a_name(term):
                    faults.append(f'{doc}: no name of the code holds {term}')
    check_commands(doc, text)


# ---- docs/bounds.md: each bound's files and value ---------------------------------------------

SCALES = {'s': (1, 1e3, 1e6, 1e9), 'ms': (1, 1e3, 1e6), 'µs': (1, 1e3), 'KiB': (1, 1024), 'Ki': (1, 1024),
          'MiB': (1, 1024, 1024 ** 2), 'MB': (1, 1024, 1024 ** 2, 1e6), 'GiB': (1, 1024, 1024 ** 2, 1024 ** 3),
          '%': (1, 0.01), 'minute': (1, 60, 6e4)}
NUMBER = re.compile(r'U\+([0-9A-F]+)|0x([0-9A-Fa-f]+)|(?<![\w.])(\d{1,3}(?:,\d{3})+|\d+)(\.\d+)?(?!\w)'
                    r'\s*(KiB|Ki|MiB|MB|GiB|ms|µs|s|%|minutes?)?(?!\w)')
LITERAL = re.compile(r'(?<![\w.])(0[xX][0-9a-fA-F\']+|\d[\d\']*(?:\.\d+)?)(?:[uUlLfF]*)(?![\w.])')
# An expression ends at its last character that is not a space: a lazy run that spaces could end
# as well as the spaces after it tried every split of a long blanked comment, for seconds.
DEFINITION = re.compile(r'\b([A-Za-z_]\w*)\s*(?:\[\])?\s*(?:=(?!=)|\{)\s*([^;{}=]*?[^;{}=\s])\s*[;},]'
                        r'|#\s*define\s+(\w+)[ \t]+([^\n]+)')


def literal_value(text):
    text = text.replace("'", '')
    return int(text, 16) if text[:2].lower() == '0x' else float(text)


@functools.lru_cache(maxsize=None)
def definitions(path):
    """The constants a file defines: name -> expression."""
    found = {}
    for m in DEFINITION.finditer(plain.get(path, '')):
        head = plain[path][max(0, plain[path].rfind('\n', 0, m.start())):m.start()]
        if not re.search(r'\b(class|struct|union|enum|namespace)\s*$', head):
            found.setdefault(m.group(1) or m.group(3), m.group(2) or m.group(4))
    return found


def constant_of(name, local):
    """The expression of a constant named bare (of the row's files) or A::B (of A's files)."""
    if '::' not in name:
        return local.get(name)
    owner, member = name.split('::')[-2:]
    for path in sorted(type_files.get(owner, ())):
        expression = definitions(path).get(member)
        if expression is not None:
            return expression
    return None


def evaluate(expression, local, seen=()):
    """The value of a constant expression of literals and constants, or None."""
    text = re.sub(r'static_cast<[^<>]*>|\b(?:q?u?int\d*|qint64|quint64|qsizetype|size_t|int|long|unsigned|'
                  r'double|float)\b\s*(?=\()', '', expression)
    text = re.sub(r'(?<=[\dA-Fa-f])[uUlL]+\b', '', text).replace("'", '')

    def constant(m):
        name = m.group(0)
        expression = constant_of(name, local) if name not in seen else None
        value = evaluate(expression, local, seen + (name,)) if expression else None
        if value is None:
            raise ValueError(name)
        return repr(value)
    try:
        text = re.sub(r'\b(?!0[xX])[A-Za-z_]\w*(?:::\w+)*', constant, text)
        if not text.strip() or not re.fullmatch(r'[\d\s.+\-*/()<>xXa-fA-F]*', text):
            return None
        return float(eval(compile(ast.parse(text.strip(), mode='eval'), '<bound>', 'eval'), {'__builtins__': {}}))
    except (ValueError, SyntaxError, TypeError, ZeroDivisionError, OverflowError):
        return None


def held_values(paths, names):
    """What the row's files hold for it: (the values, the names that chose the statements)."""
    local, statements, defined = {}, [], set()
    for path in paths:
        local.update(definitions(path))
        statements.extend((path, s) for s in re.split(r'[;{}]', plain[path]))
        defined.update(re.findall(r'\b(\w+)\s*\([^;{}()]*(?:\([^;{}()]*\)[^;{}()]*)*\)\s*(?:const\s*)?(?:override\s*)?\{',
                                  shaped[path]))
    chosen, narrowing = [], []
    for full in names:
        name = full.split('::')[-1]
        owner = full.split('::')[-2] if '::' in full else None
        for i, (path, statement) in enumerate(statements):
            if not re.search(rf'\b{re.escape(name)}\b', statement):
                continue
            following = statements[i + 1][1] if i + 1 < len(statements) else ''
            # A constant: of the class a qualified name gives, in its files; else one declared so.
            defines = re.search(rf'\b{re.escape(name)}\s*(?:\[\])?\s*(?:=(?!=)|$)', statement) and name in local \
                and (path in type_files.get(owner, ()) and name in types[owner] if owner
                     else re.search(r'\b(const|constexpr|enum|define)\b', statement))
            function = re.search(rf'{re.escape(full)}\s*\([^()]*\)\s*(?:const\s*)?(?:override\s*)?$', statement) \
                and re.match(r'\s*return\b', following)
            call = re.search(rf'\b{re.escape(name)}\s*\([^;]*\d', statement) and name not in defined
            if defines or function or call:
                chosen += [statement] + ([following] if function else [])
                narrowing.append(name)
    if not narrowing:
        chosen = [s for _, s in statements]
    values, seen = set(), set()
    while chosen:
        statement = chosen.pop()
        if statement in seen:
            continue
        seen.add(statement)
        values.update(literal_value(v) for v in LITERAL.findall(statement))
        right = re.split(r'=(?!=)|\breturn\b', statement, maxsplit=1)
        if len(right) > 1:
            value = evaluate(right[1], local)
            if value is not None:
                values.add(value)
        for name in re.findall(r'\b[A-Za-z_]\w*(?:::\w+)*', statement):
            expression = constant_of(name, local)
            if expression is not None:
                chosen.append(f'{name} = {expression}')
    return values, sorted(set(narrowing))


PRODUCT = re.compile(r'(?<![\w.])(?:\d{1,3}(?:,\d{3})+|\d+)(?:\s+x\s+(?:\d{1,3}(?:,\d{3})+|\d+))+(?![\w.])')


def stated_numbers(value, products=False):
    """The numbers of a Value cell outside backticks and parentheses, in order: (text, number, unit);
    with products, one of "2 x 4,096 x 4,096" is one number."""
    stated = re.sub(r'`[^`]*`', ' ', value)
    while re.search(r'\([^()]*\)', stated):
        stated = re.sub(r'\([^()]*\)', ' ', stated)
    found = []
    for m in PRODUCT.finditer(stated) if products else ():
        factors = [int(n.replace(',', '')) for n in re.split(r'\s+x\s+', m.group(0))]
        found.append((m.start(), m.group(0), functools.reduce(lambda a, b: a * b, factors), None))
        stated = stated[:m.start()] + blank(m.group(0)) + stated[m.end():]
    for m in NUMBER.finditer(stated):
        if m.group(1) or m.group(2):
            number, unit = int(m.group(1) or m.group(2), 16), None
        else:
            number = float(m.group(3).replace(',', '') + (m.group(4) or ''))
            unit = 'minute' if (m.group(5) or '').startswith('minute') else m.group(5)
        found.append((m.start(), m.group(0).strip(), number, unit))
    return [number[1:] for number in sorted(found)]


def is_value(number, unit, held):
    """Whether number, scaled by its unit, is one of the values held."""
    return any(abs(number * s - h) <= 1e-9 * max(1.0, abs(h)) for s in SCALES.get(unit, (1,)) for h in held)


# A constant named with its unit of time (kWaitMs, kLookUs, KOV_WAIT_SECONDS) holds its value in it,
# in seconds each.
NAMED_UNIT = re.compile(r'(?<=[a-z0-9])(Ns|Us|Ms|Secs?|Seconds|Minutes)$|_(NS|US|MS|SECS?|SECONDS|MINUTES)$')
UNIT_SECONDS = {'ns': 1e-9, 'us': 1e-6, 'µs': 1e-6, 'ms': 1e-3, 's': 1, 'sec': 1, 'secs': 1, 'seconds': 1,
                'minute': 60, 'minutes': 60}


def is_constants_value(number, unit, name, value):
    """Whether number, in its unit, is the value of the constant name: in the unit the name gives
    where both are of time, else scaled as is_value scales it."""
    named = NAMED_UNIT.search(name.split('::')[-1])
    if named and unit in UNIT_SECONDS:
        held = value * UNIT_SECONDS[(named.group(1) or named.group(2)).lower()]
        return abs(number * UNIT_SECONDS[unit] - held) <= 1e-9 * max(1.0, abs(held))
    return is_value(number, unit, [value])


def tied_constants(names, paths):
    """The constants among names that the row's files, or their classes' files, give a value:
    (name, value) in the row's order."""
    local = {}
    for path in paths:
        local.update(definitions(path))
    tied = []
    for name in names:
        expression = constant_of(name, local)
        value = evaluate(expression, local) if expression else None
        if value is not None:
            tied.append((name, value))
    return tied


def check_bound(line):
    cells = [c.strip() for c in line.strip().strip('|').split('|')]
    if len(cells) != 5 or cells[0] == 'Subject' or set(cells[0]) <= set('-'):
        return
    _, bound, value, _, where = cells
    paths = re.findall(r'`([^`]+)`', where)
    for path in paths:
        if path not in files:
            faults.append(f'docs/bounds.md: "{bound}" lives in a missing file: {path}')
    paths = [p for p in paths if p in files]
    if not paths:
        return
    names = [re.sub(r'\(.*\)$', '', t) for t in re.findall(r'`([^`]+)`', bound + ' ' + value)]
    names = [n for n in names if re.fullmatch(r'(\w+::)*[A-Za-z_]\w*', n) and not re.fullmatch(r'[A-Z0-9_]+', n)]
    tied = tied_constants(names, [p for p in paths if p in plain])
    if tied:
        # Each number is the value of its own constant: position by position, or one of them.
        numbers = stated_numbers(value, products=True)
        for i, (text, number, unit) in enumerate(numbers):
            own = [tied[i]] if len(numbers) == len(tied) else tied
            if not any(is_constants_value(number, unit, n, v) for n, v in own):
                named = ', '.join(f'`{n.split("::")[-1]}`' for n, _ in own)
                values = ', '.join(f'{v:,.10g}' for _, v in own)
                faults.append(f'docs/bounds.md: "{bound}": {text} is not in the statements of {named} in '
                              f'{", ".join(paths)}, whose value{"s are" if len(own) > 1 else " is"} {values}')
        return
    held, narrowing = held_values([p for p in paths if p in plain], names)
    for path in paths:
        if path not in plain:
            held.update(literal_value(v) for v in LITERAL.findall(read(path)))
    for text, number, unit in stated_numbers(value):
        if not is_value(number, unit, held):
            where = ('the statements of ' + ', '.join(f'`{n}`' for n in narrowing) + ' in') if narrowing else ''
            faults.append(f'docs/bounds.md: "{bound}": {text} is not in {where} {", ".join(paths)}'.replace('  ', ' '))


for line in read('docs/bounds.md', pages_root).splitlines():
    check_bound(line)


# ---- Bounds stated on the other pages ---------------------------------------------------------

# A quantity: a number with a unit of time, of size, of pixels or a share, written short, spelt out
# or in Chinese (a message quoted: "等待5秒", where letters of no space stand around it); each
# unit's kind and scale.
QUANTITY = re.compile(r'(?<![A-Za-z0-9_.,])(\d{1,3}(?:,\d{3})+|\d+)(\.\d+)?\s*'
                      r'(ns|µs|ms|s|secs?|nanoseconds?|microseconds?|milliseconds?|seconds?|minutes?|hours?|h|'
                      r'bytes?|KiB|MiB|GiB|KB|kB|MB|GB|%|pixels|px|纳秒|微秒|毫秒|秒|分钟|小时|字节)(?![A-Za-z0-9_])')
KINDS = {'ns': ('time', 1e-9), 'nanosecond': ('time', 1e-9), '纳秒': ('time', 1e-9), 'µs': ('time', 1e-6),
         'microsecond': ('time', 1e-6), '微秒': ('time', 1e-6), 'ms': ('time', 1e-3),
         'millisecond': ('time', 1e-3), '毫秒': ('time', 1e-3), 's': ('time', 1), 'sec': ('time', 1),
         'second': ('time', 1), '秒': ('time', 1), 'minute': ('time', 60), '分钟': ('time', 60),
         'hour': ('time', 3600), 'h': ('time', 3600), '小时': ('time', 3600), 'byte': ('size', 1),
         '字节': ('size', 1), 'KiB': ('size', 1024), 'MiB': ('size', 1024 ** 2), 'GiB': ('size', 1024 ** 3),
         'KB': ('size', 1e3), 'kB': ('size', 1e3), 'MB': ('size', 1e6), 'GB': ('size', 1e9), '%': ('share', 1),
         'pixels': ('pixels', 1), 'px': ('pixels', 1)}
# Words before a number that say it is a bound, and those that say it is a measure or a guess.
BOUND_WORDS = re.compile(r'\b(?:every|at most|at least|within|up to|after|past|over|longer than|larger than|'
                         r'no more than)\s+(?:(?:the|its|a|first)\s+){0,2}$')
GUESS_WORDS = re.compile(r'\b(?:some|about|around|roughly|nearly|almost)\s+(?:[\d,.]+\s+(?:to|and|or)\s+)?$')


def quantity(m):
    """(kind, value in the kind's base unit, number) of a QUANTITY match."""
    number = float(m.group(1).replace(',', '') + (m.group(2) or ''))
    kind, scale = KINDS[m.group(3).rstrip('s') if m.group(3) not in KINDS else m.group(3)]
    return kind, number * scale, number


def name_keys(token):
    """What a name in backticks may be called by: itself, its member and a header's class."""
    token = re.sub(r'\(.*\)$', '', token.strip())
    header = re.fullmatch(r'<(?:[\w/.-]+/)?(\w+)\.h>', token)
    return {header.group(1)} if header else {token, token.split('::')[-1]}


def bound_rows():
    """Each row of docs/bounds.md: its bound, what names it (its names, files and their classes),
    its quantities and its numbers stated without a unit."""
    rows = []
    for line in read('docs/bounds.md', pages_root).splitlines():
        cells = [c.strip() for c in line.strip().strip('|').split('|')]
        if len(cells) != 5 or cells[0] == 'Subject' or set(cells[0]) <= set('-'):
            continue
        _, bound, value, _, where = cells
        keys = set()
        for token in re.findall(r'`([^`]+)`', bound + ' ' + value):
            keys |= name_keys(token)
        for path in re.findall(r'`([^`]+)`', where):
            keys |= {path, re.sub(r'_p$', '', os.path.splitext(os.path.basename(path))[0])}
        text = re.sub(r'`[^`]*`', ' ', value)
        quantities = [quantity(m) for m in QUANTITY.finditer(text)]
        bare = {float(m.group(1).replace(',', ''))
                for m in re.finditer(r'(?<![\w.,])(\d{1,3}(?:,\d{3})+|\d+)(?![\w.,])', text)
                if not QUANTITY.match(text, m.start())}
        rows.append((bound, keys, quantities, bare))
    return rows


def check_stated_bounds(doc, rows):
    """A quantity an item states beside a name of a bound of docs/bounds.md is one of its values."""
    measured = doc == 'bench/README.md'
    for item in items(read(doc, pages_root)):
        if all(line.startswith('    ') for line in item.splitlines()):
            continue                                     # a command line
        keys = set()
        for token in re.findall(r'`([^`\n]+)`', item):
            keys |= name_keys(token)
        about = [row for row in rows if keys & row[1]]
        if not about:
            continue
        text = re.sub(r'`[^`]*`', lambda m: ' ' * len(m.group(0)), re.sub(r'\s+', ' ', item))
        for m in QUANTITY.finditer(text):
            before = text[max(0, m.start() - 40):m.start()]
            if GUESS_WORDS.search(before) or (measured and not BOUND_WORDS.search(before)):
                continue
            kind, value, number = quantity(m)
            values = [(v, row) for row in about for k, v, _ in row[2] if k == kind]
            if not values or any(abs(v - value) <= 1e-9 * max(1.0, v) for v, _ in values) \
                    or any(number in row[3] for row in about):
                continue
            bounds = sorted({f'"{row[0]}"' for _, row in values})
            names = sorted(keys & set().union(*(row[1] for row in about)))
            faults.append(f'{doc}: {m.group(0)} is none of the values docs/bounds.md gives {", ".join(bounds)}, '
                          f'the bounds of {", ".join(f"`{k}`" for k in names)}')


stated_rows = bound_rows()
for doc in documents:
    if doc != 'docs/bounds.md':
        check_stated_bounds(doc, stated_rows)

for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
