"""The facts of every source of a tree, merged: what the checks decide on."""
import fcntl
import os
import re

from source_checks import tree


class Tree:
    def __init__(self, root, database=None):
        self.root = os.path.realpath(root)
        lock_folder = os.path.join(os.path.dirname(os.path.realpath(database)), 'source_checks') if database \
            else None
        if lock_folder:
            # The two checks may start together: one parses, the other then reads its facts.
            os.makedirs(lock_folder, exist_ok=True)
            with open(os.path.join(lock_folder, 'lock'), 'w') as lock:
                fcntl.flock(lock, fcntl.LOCK_EX)
                results = tree.collect(self.root, database)
        else:
            results = tree.collect(self.root, database)
        self.errors, self.classes, self.functions, self.overrides = [], {}, {}, {}
        self.unfollowed = {}
        self.decls, self.stores, self.places, self.derives = {}, {}, {}, {}
        self.kind_reads, self.refusals = {}, {}
        self.share_keeps, self.answers, self.kept_params, self.passed_params = {}, {}, set(), set()
        self.parameter_reads, self.template_args = {}, {}
        self.name_bytes = set()
        for facts in results:
            self.errors += [e for e in facts.get('errors', []) if e not in self.errors]
            self.name_bytes.update(tuple(p) for p in facts.get('name_bytes', []))
            for u in facts.get('unfollowed', []):
                self.unfollowed.setdefault((u['file'], u['line']), u['what'])
            for usr, c in facts.get('classes', {}).items():
                known = self.classes.setdefault(usr, {'name': c['name'], 'bases': set()})
                known['bases'].update(c['bases'])
                for key in ('pattern', 'template', 'args'):
                    if key in c and key not in known:
                        known[key] = c[key]
            for usr, f in facts.get('functions', {}).items():
                known = self.functions.setdefault(usr, {'file': f['file'], 'line': f['line'], 'name': f['name'],
                                                        'calls': set()})
                known['calls'].update(f['calls'])
                if f.get('constant') is not None:
                    known['constant'] = f['constant']
                if f.get('asks'):
                    known.setdefault('asks', set()).update(f['asks'])
            for base, override in facts.get('overrides', []):
                self.overrides.setdefault(base, set()).add(override)
            for d in facts.get('decls', []):
                self.decls.setdefault((d['file'], d['line'], d['who']), d)
            for s in facts.get('stores', []):
                self.stores.setdefault(s['target'], {})[(s['file'], s['line'])] = s
            for p in facts.get('places', []):
                self.places.setdefault((p['file'], p['line'], p['what']), p)
            for d in facts.get('derives', []):
                self.derives.setdefault((d['file'], d['line']), d)
            for r in facts.get('kind_reads', []):
                self.kind_reads.setdefault((r['file'], r['line'], r['what'], r['function']), r)
            for r in facts.get('refusals', []):
                self.refusals.setdefault((r['file'], r['line']), r)
            for k in facts.get('share_keeps', []):
                self.share_keeps.setdefault((k['file'], k['line'], k['how'], k.get('index')), k)
            for usr, a in facts.get('answers', {}).items():
                self.answers.setdefault(usr, set()).update(a)
            self.kept_params.update(tuple(k) for k in facts.get('kept_params', []))
            self.passed_params.update(tuple(p) for p in facts.get('passed_params', []))
            for r in facts.get('parameter_reads', []):
                self.parameter_reads.setdefault((r['file'], r['line'], r['function'], r['index']), r)
            for caller, template, i, records in facts.get('template_args', []):
                self.template_args.setdefault((template, i), {}).setdefault(caller, set()).update(records)
        self._graph = None
        self.by_name = {}
        for usr, c in self.classes.items():
            self.by_name.setdefault(c['name'], set()).add(usr)

    def graph(self):
        """Each class's bases, a specialisation's read from its template's pattern with its
        arguments put in for the parameters (libclang gives a specialisation no bases of its own),
        and so on through every template the pattern names."""
        if self._graph is not None:
            return self._graph
        by_args = {}
        for usr, c in self.classes.items():
            if 'template' in c:
                by_args[(c['template'], _frozen(c['args']))] = usr
        bases = {}

        def node(pattern, args, depth):
            if pattern is None or depth > 12:
                return None
            if pattern[0] == 'usr':
                return pattern[1]
            if pattern[0] == 'param':
                return node(args[pattern[1]], (), depth + 1) if pattern[1] < len(args) else None
            inner = [['usr', n] if n is not None else None
                     for n in (node(a, args, depth + 1) for a in pattern[2])]
            return specialisation(pattern[1], inner, depth + 1)

        def specialisation(template, args, depth):
            key = by_args.get((template, _frozen(args)))
            if key is None:
                key = '%s<%s>' % (template, ','.join(a[1] if a else '?' for a in args))
            if key not in bases:
                bases[key] = set()
                pattern = self.classes.get(template, {}).get('pattern', ())
                bases[key] = {n for n in (node(p, args, depth) for p in pattern) if n is not None}
                bases[key].add(template)
            return key

        for usr, c in list(self.classes.items()):
            found = set(c['bases'])
            if 'pattern' in c:
                # A template's own bases that name no parameter.
                found |= {n for n in (node(p, (), 0) for p in c['pattern']) if n is not None}
            if 'template' in c:
                found.add(specialisation(c['template'], c['args'], 0))
            bases.setdefault(usr, set()).update(found)
        self._graph = bases
        return bases

    def derived(self, roots):
        """The classes of the named roots and every class that reaches one through its bases: the
        kinds a cast can tell apart (a cast to a base of theirs only, an interface they share,
        tells none)."""
        graph = self.graph()
        found = {usr for usr, c in self.classes.items()
                 if any(c['name'] == r or c['name'].endswith('::' + r) for r in roots)}
        grew = True
        while grew:
            grew = False
            for usr, bs in graph.items():
                if usr not in found and bs & found:
                    found.add(usr)
                    grew = True
        return found

    def family(self, roots):
        """The classes of the named roots (a nested one as Outer::Inner, each matched at the end of
        its qualified name), every class that reaches one through its bases (through any template
        it derives from), and the bases of all those: a pointer typed as one may point at one."""
        graph = self.graph()
        found = set()
        for usr, c in self.classes.items():
            name = c['name']
            if any(name == r or name.endswith('::' + r) for r in roots):
                found.add(usr)
        derived = {}
        for usr, bs in graph.items():
            for b in bs:
                derived.setdefault(b, set()).add(usr)
        todo = list(found)
        while todo:
            for d in derived.get(todo.pop(), ()):
                if d not in found:
                    found.add(d)
                    todo.append(d)
        bases = set()
        todo = list(found)
        while todo:
            for b in graph.get(todo.pop(), ()):
                if b not in found and b not in bases:
                    bases.add(b)
                    todo.append(b)
        return {u for u in found | bases if u in self.classes}

    def kind_questions(self, root):
        """The questions an object answers of its kind: a virtual method without parameters that
        classes answer with constants of their own, two of them different at least (the method,
        every method that overrides it and every one it overrides), and an adapter's method that
        answers one's answer."""
        overridden = {}
        for base, overrides in self.overrides.items():
            for o in overrides:
                overridden.setdefault(o, set()).add(base)

        def family_of(usr):
            found, todo = {usr}, [usr]
            while todo:
                u = todo.pop()
                for v in self.overrides.get(u, set()) | overridden.get(u, set()):
                    if v not in found:
                        found.add(v)
                        todo.append(v)
            return found

        kinds = set()
        for usr, f in self.functions.items():
            if f.get('constant') is not None and usr not in kinds:
                family = family_of(usr)
                answers = {self.functions[u]['constant'] for u in family
                           if u in self.functions and self.functions[u].get('constant') is not None}
                if len(answers) > 1:
                    kinds |= family
        grew = True
        while grew:
            grew = False
            for usr, f in self.functions.items():
                if usr not in kinds and f.get('asks', set()) & kinds:
                    kinds |= family_of(usr)
                    grew = True
        return kinds

    def overriders(self, usr):
        """A method and every method that overrides it, however deep."""
        found, todo = {usr}, [usr]
        while todo:
            for o in self.overrides.get(todo.pop(), ()):
                if o not in found:
                    found.add(o)
                    todo.append(o)
        return found

    def keeping_params(self, lasts):
        """Whether a function keeps what it is handed as a parameter past its call: stores it
        where it lasts (a place, or a holder for which lasts(its usr) holds), or hands it to a
        function that does; a virtual one keeps it when any of its overrides does."""
        kept = {(f, i) for f, i, target in self.kept_params if target is None or lasts(target)}
        grew = True
        while grew:
            grew = False
            for f, i, g, j in self.passed_params:
                if (f, i) not in kept and any((o, j) in kept for o in self.overriders(g)):
                    kept.add((f, i))
                    grew = True
        return lambda f, i: any((o, i) in kept for o in self.overriders(f))

    def share_answers(self):
        """The functions that answer a raw pointer out of a shared pointer (m_cache.get()), directly
        or through another such function, a virtual one when any of its overrides does."""
        found = {f for f, a in self.answers.items() if 'share' in a}
        grew = True
        while grew:
            grew = False
            for f, a in self.answers.items():
                if f not in found and any(m.startswith('answer:') and self.overriders(m[7:]) & found for m in a):
                    found.add(f)
                    grew = True
        return found

    def function_name(self, usr):
        f = self.functions.get(usr)
        return f['name'] if f else usr

    def name(self, usr):
        c = self.classes.get(usr)
        return c['name'] if c else usr


def _frozen(args):
    return repr(args)


def roots_of(root, rule='graphics/sprites/holders.h'):
    """The classes the rule names as the objects someone else frees ("// - object: Class   what"),
    and of those the ones a script's word names ("// - script object: Class   what")."""
    held, scripts = set(), set()
    try:
        text = open(os.path.join(root, rule), encoding='utf-8').read().split('\n')
    except OSError:
        return None, None
    for line in text:
        m = re.match(r'^//\s*-\s*(script )?object:\s*([A-Za-z_][\w:]*)', line)
        if m:
            held.add(m.group(2))
            if m.group(1):
                scripts.add(m.group(2))
    return held, scripts


def lines_of(root, rel, cache={}):
    if rel not in cache:
        try:
            cache[rel] = open(os.path.join(root, rel), encoding='utf-8', errors='replace').read().split('\n')
        except OSError:
            cache[rel] = []
    return cache[rel]


TAG = re.compile(r'(?://|/\*).*\bheld:\s*([A-Za-z][A-Za-z-]*)')
TAG_ABOVE = re.compile(r'^\s*//.*\bheld:\s*([A-Za-z][A-Za-z-]*)')


NOT_KIND = re.compile(r'(?://|/\*)\s*not a kind question:\s*\S')


def not_kinds_of(root, database=None):
    """Where the tree's sources say a member tells no kind ("not a kind question: why", at its
    declaration): [(file, line)]. The build's and the tests' folders are no part of a tree that has
    a compile database (a fixture's root is all of its tree)."""
    found = []
    skip = ('build', 'tests') if database is not None or not os.path.exists(
        os.path.join(root, 'compile_flags.txt')) else ()
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        dirnames[:] = sorted(d for d in dirnames if not d.startswith('.') and not (
            rel_dir == '.' and (d in skip or d.startswith('build'))))
        for name in sorted(filenames):
            if not name.endswith(('.h', '.hpp', '.cpp', '.cc', '.cxx', '.inl')):
                continue
            rel = os.path.normpath(os.path.join(rel_dir, name))
            for n, line in enumerate(lines_of(root, rel), 1):
                if NOT_KIND.search(line):
                    found.append((rel, n))
    return found


NOT_KEPT = re.compile(r'(?://|/\*).*\bnot kept:\s*\S')


def says_not_kept(root, rel, first, last):
    """Whether a statement on lines first..last (or the comment line just above) says that what
    it hands on is not kept ("not kept: why")."""
    lines = lines_of(root, rel)
    found = [lines[n - 1] for n in range(first, last + 1) if 0 < n <= len(lines)]
    if first >= 2 and first - 2 < len(lines) and lines[first - 2].lstrip().startswith('//'):
        found.append(lines[first - 2])
    return any(NOT_KEPT.search(l) for l in found)


def tag_of(root, rel, first, last):
    """The tag of a declaration or statement on lines first..last: on one of its lines or on the
    comment line just above."""
    lines = lines_of(root, rel)
    for n in range(first, last + 1):
        if 0 < n <= len(lines):
            m = TAG.search(lines[n - 1])
            if m:
                return m.group(1)
    if first >= 2 and first - 2 < len(lines):
        m = TAG_ABOVE.search(lines[first - 2])
        if m:
            return m.group(1)
    return None
