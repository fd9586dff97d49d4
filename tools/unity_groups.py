#!/usr/bin/env python3
"""Splits a target's sources into unity batches whose files share no top-level name.

A unity build compiles several .cpp files as one, so two files that each define a helper of the same name in
an anonymous namespace (`_divider`, `kFrom`, `struct Cell`), or a macro, no longer compile together. Instead of
asking every file for names unique across the program, this reads the names each file defines at the start of
a line (functions, constants, types, aliases, macros, file-wide using-directives) and packs the files, in
path order, first-fit into batches of at most --size files in which no name appears twice.

Usage: unity_groups.py --size N FILE...   prints "batch<TAB>file" for every .cpp file given.
"""
import argparse
import re
import sys

_KEYWORDS = {'if', 'for', 'while', 'switch', 'return', 'sizeof', 'operator', 'main', 'TEST', 'TEST_F', 'TEST_P',
             'INSTANTIATE_TEST_SUITE_P', 'Q_DECLARE_METATYPE', 'VARNELO_QTEST', 'QTEST_MAIN', 'Q_OBJECT'}
_TYPE = re.compile(r'^(?:template\s*<.*>\s*)?(?:struct|class|union|enum(?:\s+class)?)\s+([A-Za-z_]\w*)\b\s*(?!;)')
_ALIAS = re.compile(r'^using\s+([A-Za-z_]\w*)\s*=')
_USING_NS = re.compile(r'^using\s+namespace\s+([\w:]+)\s*;')
_MACRO = re.compile(r'^#\s*define\s+([A-Za-z_]\w*)')
_VALUE = re.compile(r'^(?:static\s+|inline\s+|thread_local\s+)*(?:const|constexpr)\s+[\w:<>,\s*&]+?[\s*&]'
                    r'([A-Za-z_]\w*)\s*(?:\[[^\]]*\])*\s*(?:=|\{|\()')
_FUNCTION = re.compile(r'^(?:template\s*<.*>\s*)?(?:static\s+|inline\s+|constexpr\s+|\[\[\w+\]\]\s+)*'
                       r'[A-Za-z_][\w:<>,\s*&]*?[\s*&]([A-Za-z_]\w*)\s*\(')


_OPEN_NAMESPACE = re.compile(r'^namespace(?:\s+([\w:]+))?\s*\{')
_CLOSE_NAMESPACE = re.compile(r'^\}\s*//\s*namespace')


def names_of(path):
    """The names `path` defines at the start of a line, each inside a named namespace written with its
    namespace (`ledger_bench::Books`), so that files keeping their helpers in namespaces of their own may share a
    batch. The files close every namespace with a `} // namespace` line, as the style asks."""
    names = set()
    scopes = []  # the enclosing namespaces, '' for an anonymous one
    with open(path, encoding='utf-8', errors='replace') as source:
        for line in source:
            opened = _OPEN_NAMESPACE.match(line)
            if opened:
                scopes.append(opened.group(1) or '')
                continue
            if _CLOSE_NAMESPACE.match(line):
                if scopes:
                    scopes.pop()
                continue
            if not line or line[0] in ' \t/{}\n':
                continue
            prefix = ''.join(scope + '::' for scope in scopes if scope)
            match = _USING_NS.match(line)
            if match:
                # Leaks into every later file of the batch: such files share a batch only with each other.
                names.add('using namespace ' + match.group(1))
                continue
            match = _MACRO.match(line)
            if match:
                names.add('#' + match.group(1))
                continue
            if line.startswith('#'):
                continue
            match = _TYPE.match(line) or _ALIAS.match(line) or _VALUE.match(line)
            if not match:
                match = _FUNCTION.match(line)
                # A member defined out of its class (Foo::bar) or a qualified definition clashes with nothing.
                if match and '::' + match.group(1) in line.split('(')[0]:
                    match = None
            if match and match.group(1) not in _KEYWORDS:
                names.add(prefix + match.group(1))
    return names


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--size', type=int, default=16)
    parser.add_argument('files', nargs='*')
    args = parser.parse_args()
    batches = []  # [names, count]
    out = []
    for path in sorted(f for f in args.files if f.endswith('.cpp')):
        names = names_of(path)
        using = {n for n in names if n.startswith('using namespace ')}
        names -= using
        for index, batch in enumerate(batches):
            taken, count, batch_using = batch
            # A file-wide using-directive may make a name of the other file ambiguous: keep such files with
            # files that use the same directives only.
            if count < args.size and not (taken & names) and batch_using == using:
                batch[0] |= names
                batch[1] += 1
                out.append((index, path))
                break
        else:
            batches.append([set(names), 1, using])
            out.append((len(batches) - 1, path))
    for index, path in out:
        print(f'batch{index}\t{path}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
