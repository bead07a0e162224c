"""The product's sources as the compiler reads them, for the source checks.

Each product source is parsed by clang's front end (libclang) for the i686 mingw target, with the
flags its build gave it (compile_commands.json), and read into facts: what each declaration that
lasts keeps, where values that are objects' addresses go, which kind reads are made where, and
which function calls which. The checks (scripts/check_holders, scripts/check_kind_tests) decide
on those facts. A source that does not parse is a fact too: the checks fail on it.

Sources parse side by side, one process a core the run may use; the facts of a source are kept
beside the compile database, and read again while neither the source nor any of the tree's files
it includes changed.
"""
import hashlib
import json
import os
import re
import shlex
import subprocess
import time
from multiprocessing import Pool

# Kept facts are read again only by the reader that made them: reader.py and every module of this
# folder it may read with.
_HERE = os.path.dirname(os.path.realpath(__file__))
_READER_HASH = hashlib.sha1(b''.join(open(os.path.join(_HERE, name), 'rb').read()
                                     for name in sorted(os.listdir(_HERE)) if name.endswith('.py'))).hexdigest()


def _compiler_includes(compiler):
    """The system include folders of the cross compiler, in its order."""
    try:
        out = subprocess.run([compiler, '-E', '-x', 'c++', '-', '-v'], input='', capture_output=True,
                             text=True, check=False).stderr
    except OSError:
        return []
    folders, inside = [], False
    for line in out.splitlines():
        if line.startswith('#include <...> search starts here'):
            inside = True
            continue
        if line.startswith('End of search list'):
            break
        if inside:
            folders.append(os.path.normpath(line.strip()))
    # The compiler's own builtin headers are clang's here (its intrinsics differ).
    return [f for f in folders if not f.endswith('/include') or '/c++' in f or 'w64-mingw32/include' in f]


def _resource_dir():
    for clang in ('clang++-14', 'clang++', 'clang-14', 'clang'):
        try:
            out = subprocess.run([clang, '-print-resource-dir'], capture_output=True, text=True, check=True).stdout
            return out.strip(), clang
        except (OSError, subprocess.CalledProcessError):
            continue
    return None, None


KEPT_FLAGS = ('-D', '-U', '-I', '-std=', '-isystem', '-mmmx', '-msse', '-mno-', '-m3dnow', '-mavx', '-march=')


def _flags(command, root):
    """The flags of a compile command that say what the source means (defines, include folders,
    forced includes, the language standard); the rest only say how it is built."""
    words = shlex.split(command)
    compiler, flags, forced = words[0], [], []
    i = 1
    while i < len(words):
        w = words[i]
        if w in ('-o', '-MF', '-MT', '-MQ'):
            i += 2
            continue
        if w in ('-include', '-isystem', '-I', '-D', '-U', '-imacros'):
            if i + 1 < len(words):
                if w == '-include':
                    forced.append(words[i + 1])
                else:
                    flags += [w, words[i + 1]]
            i += 2
            continue
        if w.startswith(KEPT_FLAGS):
            flags.append(w)
        i += 1
    return compiler, flags, forced


def _pch_source(forced):
    """The header a forced include of CMake's precompiled-header wrapper stands for."""
    for f in forced:
        if f.endswith('cmake_pch.hxx') and os.path.exists(f):
            for line in open(f, encoding='utf-8', errors='replace'):
                line = line.strip()
                if line.startswith('#include'):
                    return line.split('"')[1] if '"' in line else line.split('<')[1].rstrip('>')
    return None


def commands(root, database):
    """[(source, args)] of every product source: a compile database's entries inside the root
    but for the tests and build folders; or, where the root holds a compile_flags.txt (a fixture),
    every C++ source under it with those flags."""
    root = os.path.realpath(root)
    resource, clang = _resource_dir()
    if resource is None:
        raise SystemExit('source checks: clang is missing (the set-up installs clang-14)')
    compat = os.path.join(os.path.dirname(os.path.realpath(__file__)), 'gcc_compat.h')
    target = ['--target=i686-w64-mingw32', '-nostdinc++', '-nostdlibinc', '-fsyntax-only',
              '-Wno-everything', '-ferror-limit=0', '-fno-delayed-template-parsing', '-include', compat]
    result = []
    flags_file = os.path.join(root, 'compile_flags.txt')
    if database is None and os.path.exists(flags_file):
        extra = [l.strip() for l in open(flags_file) if l.strip()]
        compiler = 'i686-w64-mingw32-g++-posix'
        system = _compiler_includes(compiler)
        base = target + sum((['-isystem', f] for f in system), []) + ['-isystem', resource + '/include']
        for dirpath, dirnames, filenames in os.walk(root):
            dirnames[:] = sorted(d for d in dirnames if not d.startswith('.'))
            for name in sorted(filenames):
                if name.endswith(('.cpp', '.cc', '.cxx')):
                    result.append((os.path.join(dirpath, name), base + ['-I', root] + extra))
        return result, clang
    entries = json.load(open(database))
    includes = {}
    for entry in entries:
        source = os.path.realpath(os.path.join(entry['directory'], entry['file']))
        rel = os.path.relpath(source, root)
        if rel.startswith('..') or rel.split('/')[0] in ('tests', 'build') or '/CMakeFiles/' in source:
            continue
        if not source.endswith(('.cpp', '.cc', '.cxx')):
            continue
        command = entry.get('command') or ' '.join(shlex.quote(a) for a in entry['arguments'])
        compiler, flags, forced = _flags(command, root)
        if compiler not in includes:
            includes[compiler] = _compiler_includes(compiler)
        args = target + sum((['-isystem', f] for f in includes[compiler]), []) + \
            ['-isystem', resource + '/include'] + ['-std=gnu++17']
        args = [a for a in args if not a.startswith('-std=')] + flags
        pch = _pch_source(forced)
        if pch:
            args += ['-include', pch]
        for f in forced:
            if not f.endswith('cmake_pch.hxx'):
                args += ['-include', f]
        result.append((source, args))
    return result, clang


def _precompile(root, clang, commands_, cache):
    """Sources forced to include one header read it precompiled by clang once: the header's
    system includes take most of every parse."""
    os.makedirs(cache, exist_ok=True)
    out = []
    made = {}
    for source, args in commands_:
        # The header CMake precompiled for it (the forced include after the checks' own).
        forced = [i for i, a in enumerate(args) if a == '-include' and not args[i + 1].endswith('gcc_compat.h')]
        if not forced:
            out.append((source, args))
            continue
        i = forced[0]
        header = args[i + 1]
        rest = args[:i] + args[i + 2:]
        key = hashlib.sha1(json.dumps(_relative(root, [header] + rest)).encode()).hexdigest()[:16]
        pch = os.path.join(cache, key + '.pch')
        if key not in made:
            stamp, depfile = pch + '.stamp', pch + '.d'
            if not (os.path.exists(pch) and os.path.exists(stamp) and open(stamp).read() == _deps_stamp(depfile)):
                cmd = [clang] + [a for a in rest if a != '-fsyntax-only'] + \
                    ['-x', 'c++-header', header, '-o', pch, '-MD', '-MF', depfile]
                done = subprocess.run(cmd, capture_output=True, text=True)
                deps = _deps_stamp(depfile) if done.returncode == 0 else None
                if deps is None:
                    made[key] = None
                    out.append((source, args))
                    continue
                open(stamp, 'w').write(deps)
            made[key] = pch
        if made[key]:
            out.append((source, rest + ['-include-pch', made[key]]))
        else:
            out.append((source, args))
    return out


def _deps_stamp(depfile):
    """What clang checks of each file a precompiled header read before it takes the header: its
    time and size. A file checked out again with the same text has a new time, and clang then
    refuses the header; the stamp changes with it, so the header is made again."""
    try:
        text = open(depfile).read().replace('\\\n', ' ')
    except OSError:
        return None
    files = shlex.split(text.split(':', 1)[1]) if ':' in text else []
    if not files:
        return None
    h = hashlib.sha1()
    for f in sorted(set(files)):
        try:
            st = os.stat(f)
            h.update(('%s %d %d\n' % (f, st.st_mtime_ns, st.st_size)).encode())
        except OSError:
            h.update(('%s missing\n' % f).encode())
    return h.hexdigest()


def _hash_files(root, paths):
    """The contents of the tree's files at paths (relative to the root)."""
    h = hashlib.sha1()
    for p in sorted(paths):
        try:
            h.update(p.encode())
            h.update(open(os.path.join(root, p), 'rb').read())
        except OSError:
            h.update(b'missing')
    return h.hexdigest()


def _changed_since(root, paths, began):
    """Whether a file at paths (relative to the root) was written at or after `began` (ns)."""
    for p in paths:
        try:
            if os.stat(os.path.join(root, p)).st_mtime_ns >= began:
                return True
        except OSError:
            return True
    return False


_root = None


def _init(root):
    global _root
    _root = root


def _relative(root, words):
    """Paths inside the root written relative to it: a copy of the tree (or of its build folder)
    reads the facts kept for the tree it was copied from where its files are the same."""
    inside = re.compile(re.escape(root) + r'(?=/|$)')
    return [inside.sub('<root>', w) for w in words]


def _key(root, source, args):
    return hashlib.sha1(json.dumps([_READER_HASH] + _relative(root, [source] + args)).encode()).hexdigest()[:20]


def _parse_one(job):
    source, args, cache = job
    from source_checks import reader
    path = os.path.join(cache, 'facts', _key(_root, source, args) + '.json') if cache else None
    if path and os.path.exists(path):
        try:
            kept = json.load(open(path))
            if _hash_files(_root, kept['inputs']) == kept['hash'] and not kept['facts'].get('errors'):
                return kept['facts']
        except (OSError, ValueError, KeyError):
            pass
    began = time.time_ns()
    facts, inputs = reader.read(_root, source, args)
    inputs = [os.path.relpath(i, _root) for i in inputs]
    # A source that did not parse is read again next time: what failed may have been the
    # precompiled header or the machine, not the source. Nor are facts kept when one of the files
    # read changed while it was parsed (a checkout, a merge): their hash, taken after the parse,
    # would be the new text's, and the next run would take the old text's facts for it.
    if path and not facts.get('errors') and not _changed_since(_root, inputs, began):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        tmp = path + '.%d' % os.getpid()
        json.dump({'inputs': inputs, 'hash': _hash_files(_root, inputs), 'facts': facts}, open(tmp, 'w'))
        os.replace(tmp, path)
    return facts


def collect(root, database=None):
    """The facts of every product source of the tree at root."""
    root = os.path.realpath(root)
    if database is None and not os.path.exists(os.path.join(root, 'compile_flags.txt')):
        database = os.path.join(root, 'build', 'compile_commands.json')
    if database is not None and not os.path.exists(database):
        raise SystemExit('source checks: no compile database %s (the build writes it)' % database)
    cache = os.path.join(os.path.dirname(os.path.realpath(database)), 'source_checks') if database else None
    jobs, clang = commands(root, database)
    if cache:
        jobs = _precompile(root, clang, jobs, cache)
    try:
        cores = len(os.sched_getaffinity(0))
    except AttributeError:
        cores = os.cpu_count() or 1
    work = [(s, a, cache) for s, a in jobs]
    if cores > 1 and len(work) > 1:
        with Pool(min(cores, len(work)), initializer=_init, initargs=(root,)) as pool:
            results = pool.map(_parse_one, work, chunksize=1)
    else:
        _init(root)
        results = [_parse_one(w) for w in work]
    if cache:
        # Facts no source of this run reads again (a reader or flags since changed) go.
        kept = {_key(root, s, a) + '.json' for s, a in jobs}
        folder = os.path.join(cache, 'facts')
        for name in os.listdir(folder):
            if name not in kept:
                try:
                    os.remove(os.path.join(folder, name))
                except OSError:
                    pass
    return results
