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
        self.decls, self.stores, self.places, self.derives = {}, {}, {}, {}
        self.kind_reads, self.refusals = {}, {}
        self.share_keeps, self.answers, self.kept_params, self.passed_params = {}, {}, set(), set()
        self.parameter_reads, self.template_args = {}, {}
        for facts in results:
            self.errors += [e for e in facts.get('errors', []) if e not in self.errors]
            for usr, c in facts.get('classes', {}).items():
                known = self.classes.setdefault(usr, {'name': c['name'], 'bases': set()})
                known['bases'].update(c['bases'])
            for usr, f in facts.get('functions', {}).items():
                known = self.functions.setdefault(usr, {'file': f['file'], 'line': f['line'], 'name': f['name'],
                                                        'calls': set()})
                known['calls'].update(f['calls'])
            for base, override in facts.get('overrides', []):
                self.overrides.setdefault(base, set()).add(override)
            for d in facts.get('decls', []):
                self.decls.setdefault((d['file'], d['line'], d['who']), d)
            for s in facts.get('stores', []):
                self.stores.setdefault(s['target'], {})[(s['file'], s['line'])] = s
            for p in facts.get('places', []):
                self.places.setdefault((p['file'], p['line'], p['call']), p)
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
        self.by_name = {}
        for usr, c in self.classes.items():
            self.by_name.setdefault(c['name'], set()).add(usr)

    def family(self, roots, suffixes=()):
        """The classes of the named roots (a nested one as Outer::Inner, each matched at the end of
        its qualified name), every class whose name ends in one of the suffixes, everything derived
        from them, and the bases of all those: a pointer typed as one may point at one."""
        found = set()
        for usr, c in self.classes.items():
            name = c['name']
            bare = name.split('::')[-1]
            if any(name == r or name.endswith('::' + r) for r in roots) or \
                    any(bare.endswith(s) and bare != s for s in suffixes):
                found.add(usr)
        grew = True
        while grew:
            grew = False
            for usr, c in self.classes.items():
                if usr not in found and c['bases'] & found:
                    found.add(usr)
                    grew = True
        bases = set()
        todo = list(found)
        while todo:
            usr = todo.pop()
            for b in self.classes.get(usr, {}).get('bases', ()):
                if b in self.classes and b not in found and b not in bases:
                    bases.add(b)
                    todo.append(b)
        return found | bases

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


def lines_of(root, rel, cache={}):
    if rel not in cache:
        try:
            cache[rel] = open(os.path.join(root, rel), encoding='utf-8', errors='replace').read().split('\n')
        except OSError:
            cache[rel] = []
    return cache[rel]


TAG = re.compile(r'(?://|/\*).*\bheld:\s*([A-Za-z][A-Za-z-]*)')
TAG_ABOVE = re.compile(r'^\s*//.*\bheld:\s*([A-Za-z][A-Za-z-]*)')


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
