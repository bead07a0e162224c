#!/usr/bin/python3
"""The source checks keep each source's facts under a hash of the files it read, taken after the
parse. A file written while its source is parsed (a checkout or a merge beside a run) must leave no
facts behind: they are the old text's, and the next run would take them for the new text's. A
source whose files stayed as they were keeps its facts, and the next run reads them back.
Usage: tests/source_checks/facts_cache_test.py <scripts folder>"""
import json
import os
import sys
import tempfile

sys.path.insert(0, sys.argv[1])
from source_checks import reader, tree  # noqa: E402

failed = []


def check(what, ok):
    print(('ok: ' if ok else 'FAILED: ') + what)
    if not ok:
        failed.append(what)


with tempfile.TemporaryDirectory() as root:
    cache = os.path.join(root, 'cache')
    header = os.path.join(root, 'a.h')
    source = os.path.join(root, 'a.cpp')
    open(header, 'w').write('struct A { int* m_kept; };\n')
    open(source, 'w').write('#include "a.h"\n')
    parses = []

    def read_and_write(root_, source_, args_):
        parses.append(source_)
        facts = {'text': open(header).read()}
        if len(parses) == 1:
            open(header, 'w').write('struct A { int* m_kept; };  // held: pin\n')
        return facts, [source_, header]

    def read_only(root_, source_, args_):
        parses.append(source_)
        return {'text': open(header).read()}, [source_, header]

    tree._init(root)
    reader.read = read_and_write
    tree._parse_one((source, [], cache))
    folder = os.path.join(cache, 'facts')
    check('no facts are kept when a file changed during the parse',
          not os.path.isdir(folder) or not os.listdir(folder))
    facts = tree._parse_one((source, [], cache))
    check('the next run parses the new text', len(parses) == 2 and 'held: pin' in facts['text'])
    reader.read = read_only
    check('facts of files that stayed are kept', len(os.listdir(folder)) == 1)
    kept = json.load(open(os.path.join(folder, os.listdir(folder)[0])))
    check('the kept facts are the new text\'s', 'held: pin' in kept['facts']['text'])
    again = tree._parse_one((source, [], cache))
    check('a run after reads them back without a parse', len(parses) == 2 and again == facts)

sys.exit(1 if failed else 0)
