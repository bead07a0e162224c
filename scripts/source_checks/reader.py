"""One source read through libclang into the facts the source checks decide on (tree.py)."""
import ctypes
import os
import re

import clang.cindex as ci

from source_checks import cursors, name_bytes

K = ci.CursorKind
T = ci.TypeKind

# The kinds of cursor this libclang makes that its Python binding has no name for: each is named
# on first sight, and the reader says where it met one it cannot follow (UNKNOWN) instead of
# ending in a traceback.
UNKNOWN = set()
_known_id = ci.CursorKind.from_id.__func__


def _from_id(cls, id):
    kinds = cls._kinds
    if id < len(kinds) and kinds[id] is not None:
        return kinds[id]
    if cls is ci.CursorKind:
        kind = ci.CursorKind(id)
        setattr(ci.CursorKind, 'UNKNOWN_%d' % id, kind)
        UNKNOWN.add(kind)
    return _known_id(cls, id)


ci.CursorKind.from_id = classmethod(_from_id)
# __builtin_bit_cast(T, v): what it hands on is v's bits, as any cast's.
BIT_CAST = ci.CursorKind.from_id(280)
UNKNOWN.discard(BIT_CAST)

# Member calls that put what they are handed into the container they are called on. What the
# types cannot tell: a standard container's members take an element by a const reference whether
# they keep it (push_back, insert) or only look for it (find, count, erase), and the library's
# bodies are not followed.
PUTS = {'push_back', 'emplace_back', 'push_front', 'emplace_front', 'insert', 'emplace', 'push', 'assign',
        'emplace_hint', 'insert_or_assign', 'try_emplace', 'fill', 'swap', 'operator[]', 'at'}
# What a value carries besides the records whose addresses it is: a raw pointer out of a shared
# pointer, the answer of a function of the tree (a share's raw pointer when that function answers
# one), the function's parameter of that index.
SHARE = 'share'
ANSWER = 'answer:'
PARAM = 'param:'
# The namespace of the look-ups that tell the tests' watch what a handler found and refused.
LOOKUP = 'lookup_report::'

_lib = None
_PARAM = re.compile(r'(?:const |volatile )*type-parameter-0-(\d+)')
_PARAM_IN = re.compile(r'type-parameter-0-(\d+)')
_HELD = re.compile(r'\bheld:\s*[A-Za-z]')
_NOT_REFUSAL = re.compile(r'(?://|/\*)\s*not a refusal:\s*\S')
_NOT_KIND = re.compile(r'(?://|/\*)\s*not a kind question:\s*\S')


def _overridden(cursor):
    """The methods a method overrides (clang_getOverriddenCursors)."""
    global _lib
    if _lib is None:
        _lib = ci.conf.lib
        _lib.clang_getOverriddenCursors.argtypes = [ci.Cursor, ctypes.POINTER(ctypes.POINTER(ci.Cursor)),
                                                     ctypes.POINTER(ctypes.c_uint)]
        _lib.clang_disposeOverriddenCursors.argtypes = [ctypes.POINTER(ci.Cursor)]
        _lib.clang_getSpecializedCursorTemplate.argtypes = [ci.Cursor]
        _lib.clang_getSpecializedCursorTemplate.restype = ci.Cursor
    out = ctypes.POINTER(ci.Cursor)()
    count = ctypes.c_uint()
    _lib.clang_getOverriddenCursors(cursor, ctypes.byref(out), ctypes.byref(count))
    found = [out[i].get_usr() for i in range(count.value)]
    if count.value:
        _lib.clang_disposeOverriddenCursors(out)
    return found


def _answers_enumerator(d):
    """A method handed nothing that answers an enumerator: it tells what its object is or is in,
    const or not (the methods of an interface that crosses a module are not const)."""
    if d.kind != K.CXX_METHOD or list(d.get_arguments()):
        return False
    return d.result_type.get_canonical().kind == ci.TypeKind.ENUM


def _overridden_cursors(cursor):
    """The declarations of the methods a method overrides."""
    if _lib is None:
        _overridden(cursor)
    out = ctypes.POINTER(ci.Cursor)()
    count = ctypes.c_uint()
    _lib.clang_getOverriddenCursors(cursor, ctypes.byref(out), ctypes.byref(count))
    found = []
    for i in range(count.value):
        c = ci.Cursor.from_buffer_copy(out[i])
        c._tu = cursor._tu
        found.append(c.canonical)
    if count.value:
        _lib.clang_disposeOverriddenCursors(out)
    return found


def _template_of(cursor):
    global _lib
    if _lib is None:
        _overridden(cursor)
    t = _lib.clang_getSpecializedCursorTemplate(cursor)
    if t is None or t.kind == K.NO_DECL_FOUND:
        return None
    return t


_FUNCTIONS = (K.FUNCTION_DECL, K.CXX_METHOD, K.CONSTRUCTOR, K.DESTRUCTOR, K.FUNCTION_TEMPLATE, K.CONVERSION_FUNCTION)
_STANDARD = ('std::', '__gnu_cxx::', '__cxxabiv1::')
_BYTES = {T.VOID, T.CHAR_S, T.CHAR_U, T.SCHAR, T.UCHAR}


def _read_only(t):
    """A parameter that only reads what it is handed: a pointer or reference to const."""
    c = t.get_canonical()
    return c.kind in (T.POINTER, T.LVALUEREFERENCE, T.RVALUEREFERENCE) and c.get_pointee().is_const_qualified()


def _bytes_pointer(t):
    c = t.get_canonical()
    return c.kind == T.POINTER and c.get_pointee().get_canonical().kind in _BYTES


_VALUES = {T.BOOL, T.CHAR_U, T.UCHAR, T.CHAR16, T.CHAR32, T.USHORT, T.UINT, T.ULONG, T.ULONGLONG, T.CHAR_S,
           T.SCHAR, T.WCHAR, T.SHORT, T.INT, T.LONG, T.LONGLONG, T.ENUM}


def _answers_value(t):
    """A number, a flag or an enumerator: what a question of an object's kind answers."""
    return t.get_canonical().kind in _VALUES


def _qualified(cursor):
    parts = []
    c = cursor
    while c is not None and c.kind != K.TRANSLATION_UNIT:
        if c.spelling:
            parts.append(c.spelling)
        c = c.semantic_parent
    return '::'.join(reversed(parts))


class Reader:
    def __init__(self, root, tu):
        self.root = root.rstrip('/') + '/'
        self.tu = tu
        self.facts = {'errors': [], 'classes': {}, 'decls': [], 'stores': [], 'places': [], 'derives': [],
                      'kind_reads': [], 'refusals': [], 'functions': {}, 'overrides': [], 'share_keeps': [],
                      'answers': {}, 'kept_params': [], 'passed_params': [], 'parameter_reads': [],
                      'template_args': [], 'unfollowed': []}
        self.inputs = set()
        self.fn = None   # the usr of the function being read
        self.params = []   # the usrs of its parameters
        self._in_tree = {}
        self.returns_param = {}   # function usr -> parameter indices its answer passes on
        self._uses = {}   # template usr -> how its fields keep its parameters
        self._lines = {}   # a file's lines, for the ways its templates' fields name
        self.at = None   # the cursor being read, for a report of what the check cannot follow
        self.aliases = {}   # a local reference (or pointer) -> the lasting place it names
        self.out_summaries = {}   # function usr -> [(parameter, parameter it is stored through)]
        self.tested = set()   # the cursors (by hash) switched on or compared with a constant
        self.refused_by = set()   # the cursors (by hash) a test that decides a refusal reads
        self.refused_locals = set()   # the locals such a test reads
        self.taken_locals = {}   # a local given a taken kind look-up's answer -> that call

    # --- where things are

    def rel(self, cursor):
        f = cursor.location.file
        if f is None:
            return None
        name = f.name
        got = self._in_tree.get(name)
        if got is None:
            real = os.path.realpath(name)
            got = real[len(self.root):] if real.startswith(self.root) and '/build/' not in real[len(self.root) - 1:] \
                and not real[len(self.root):].startswith('tests/') else ''
            self._in_tree[name] = got
            if got:
                self.inputs.add(real)
        return got or None

    def where(self, cursor):
        return self.rel(cursor), cursor.location.line

    # --- types

    def records_in(self, t, under_pointer, found, flags, depth=0):
        """The records a value of type t points at (and whether it is a void pointer or std::any),
        looking through pointers, references, arrays, templates and callables' signatures. A
        record by value (not under a pointer) is kept by value or owned, and is not held."""
        if depth > 12:
            return
        kind = t.kind
        if kind == T.TYPEDEF or kind == T.ELABORATED:
            decl = t.get_declaration()
            name = decl.spelling
            if kind == T.TYPEDEF and name in ('LPVOID', 'PVOID', 'LPCVOID', 'PCVOID'):
                flags.add('void')
                return
            if kind == T.TYPEDEF and decl.location.file is not None and not self.rel(decl):
                # A system's name of a type (HANDLE, HWND, LPARAM) is a number or a handle by that
                # name: what it keeps is found by what it is given.
                under = t.get_canonical()
                if under.kind in (T.POINTER, T.RECORD, T.LVALUEREFERENCE):
                    if under.kind == T.POINTER and under.get_pointee().kind == T.VOID and name not in (
                            'LPVOID', 'PVOID'):
                        return
                self.records_in(under, under_pointer, found, flags, depth + 1)
                return
            inner = t.get_named_type() if kind == T.ELABORATED else decl.underlying_typedef_type
            self.records_in(inner, under_pointer, found, flags, depth + 1)
            return
        if kind in (T.POINTER, T.LVALUEREFERENCE, T.RVALUEREFERENCE, T.MEMBERPOINTER):
            pointee = t.get_pointee()
            if pointee.kind == T.VOID:
                flags.add('void')
                return
            if pointee.kind in (T.FUNCTIONPROTO, T.FUNCTIONNOPROTO):
                return
            self.records_in(pointee, True, found, flags, depth + 1)
            return
        if kind in (T.CONSTANTARRAY, T.INCOMPLETEARRAY, T.VARIABLEARRAY, T.DEPENDENTSIZEDARRAY):
            self.records_in(t.element_type, under_pointer, found, flags, depth + 1)
            return
        if kind == T.FUNCTIONPROTO:
            # A callable handed or answering an object keeps it; one handed a void pointer is
            # handed bytes for the call.
            inner = set()
            for a in t.argument_types():
                self.records_in(a, False, found, inner, depth + 1)
            self.records_in(t.get_result(), False, found, inner, depth + 1)
            flags.update(inner - {'void'})
            return
        if kind in (T.RECORD, T.UNEXPOSED):
            decl = t.get_declaration()
            if decl.kind == K.NO_DECL_FOUND:
                canonical = t.get_canonical()
                if canonical != t and canonical.kind != T.UNEXPOSED:
                    self.records_in(canonical, under_pointer, found, flags, depth + 1)
                return
            qualified = _qualified(decl)
            if qualified in ('std::any',):
                flags.add('any')
                return
            if decl.kind in (K.TYPE_ALIAS_TEMPLATE_DECL, K.TYPE_ALIAS_DECL, K.TYPEDEF_DECL):
                # An alias template over an object (std::add_pointer_t<Sprite>) is what it stands for.
                canonical = t.get_canonical()
                if canonical != t:
                    self.records_in(canonical, under_pointer, found, flags, depth + 1)
                return
            n = t.get_num_template_arguments()
            if n <= 0:
                # Written with its defaults (View<>): the arguments are the canonical type's.
                t = t.get_canonical()
                n = t.get_num_template_arguments()
            if n > 0:
                uses = self.parameter_uses(decl)
                base = decl.spelling
                owning = qualified.startswith('std::') and base in ('unique_ptr', 'shared_ptr')
                pointer_like = base in ('reference_wrapper', 'span', 'observer_ptr', 'not_null') or \
                    'iterator' in base.lower() or base.startswith('_') and 'iter' in base.lower()
                for i in range(n):
                    a = t.get_template_argument_type(i)
                    if a.kind == T.INVALID:
                        continue
                    if owning:
                        if under_pointer:
                            self.records_in(a, True, found, flags, depth + 1)
                        elif base == 'unique_ptr' and i == 1 and 'default_delete' not in a.spelling:
                            flags.add('deleter')
                        continue
                    self.records_in(a, under_pointer or pointer_like or uses.get(i) == 'pointer', found, flags,
                                    depth + 1)
            if under_pointer:
                usr = decl.canonical.get_usr() or decl.get_usr()
                if usr and self.rel(decl.canonical) is not None or (usr and decl.get_definition() is not None
                                                                    and self.rel(decl.get_definition())):
                    found.add(usr)
                    self.note_class(decl)
            return

    def parameter_uses(self, decl):
        """How a template of the tree keeps each of its parameters in its fields (and in those of
        the records declared inside it, and of the templates of the tree its fields are made of):
        'pointer' when a field's type is built on it (T*, std::vector<T*>, a callable over it),
        'value' when a field is one; what a specialisation's fields keep of its arguments
        follows. A field that names its way (held: <tag>) hears for every specialisation."""
        t = _template_of(decl)
        if t is None or not self.ours(t):
            return {}
        return self.template_uses(t)

    def template_uses(self, t):
        key = t.canonical.get_usr()
        uses = self._uses.get(key)
        if uses is not None:
            return uses
        uses = self._uses[key] = {}
        d = t.get_definition() or t
        own = re.compile(r'\b%s<[^<>]*>::\w+' % re.escape(d.spelling)) if d.spelling else None
        todo = [d]
        while todo:
            record = todo.pop()
            for f in record.get_children():
                if f.kind in (K.STRUCT_DECL, K.CLASS_DECL, K.UNION_DECL) and f.is_definition():
                    todo.append(f)
                    continue
                if f.kind != K.FIELD_DECL or self.names_a_way(f):
                    continue
                c = f.type.get_canonical()
                spelling = own.sub('', c.spelling) if own else c.spelling
                if not _PARAM_IN.search(spelling):
                    continue
                inner = c.get_declaration()
                inner_template = None if inner.kind == K.NO_DECL_FOUND else inner if inner.kind in (
                    K.CLASS_TEMPLATE, K.CLASS_TEMPLATE_PARTIAL_SPECIALIZATION) else _template_of(inner)
                if inner_template is not None and self.ours(inner_template) and \
                        inner_template.canonical.get_usr() != key:
                    # A template of the tree over the parameter keeps it as its own fields do.
                    inner_uses = self.template_uses(inner_template)
                    for i in range(max(c.get_num_template_arguments(), 0)):
                        m = _PARAM.fullmatch(c.get_template_argument_type(i).get_canonical().spelling)
                        if m and i in inner_uses:
                            j = int(m.group(1))
                            if inner_uses[i] == 'pointer':
                                uses[j] = 'pointer'
                            else:
                                uses.setdefault(j, 'value')
                    continue
                # An owning pointer over one owns it as a field by value would.
                whole = _PARAM.fullmatch(re.sub(
                    r'^(?:std::)?(?:unique_ptr|shared_ptr)<(.*?)(?:, (?:std::)?default_delete<.*>)?>$', r'\1',
                    spelling))
                for m in _PARAM_IN.finditer(spelling):
                    i = int(m.group(1))
                    if whole is None:
                        uses[i] = 'pointer'
                    else:
                        uses.setdefault(i, 'value')
        return uses

    def names_a_way(self, c):
        """A declaration that names its way of hearing (held: <tag>, on its lines or just above)."""
        return self.annotation(c, _HELD) is not None

    def note_class(self, decl):
        """A class of the tree and its bases. A template's bases are kept as its pattern: a
        parameter, a class, or a template over those; a specialisation (which libclang gives no
        bases) names its template and its arguments, and the facts' graph substitutes them."""
        usr = decl.canonical.get_usr()
        if not usr or usr in self.facts['classes']:
            return
        d = decl.get_definition() or decl
        entry = {'name': _qualified(decl), 'bases': []}
        self.facts['classes'][usr] = entry
        if d.kind in (K.CLASS_TEMPLATE, K.CLASS_TEMPLATE_PARTIAL_SPECIALIZATION):
            entry['pattern'] = [p for p in (self.pattern_of(b.type) for b in d.get_children()
                                            if b.kind == K.CXX_BASE_SPECIFIER) if p is not None]
        elif d.kind in (K.CLASS_DECL, K.STRUCT_DECL, K.UNION_DECL):
            for c in d.get_children():
                if c.kind == K.CXX_BASE_SPECIFIER:
                    p = self.pattern_of(c.type)
                    if p is not None and p[0] == 'usr':
                        entry['bases'].append(p[1])
        t = _template_of(decl)
        if t is not None and t.kind in (K.CLASS_TEMPLATE, K.CLASS_TEMPLATE_PARTIAL_SPECIALIZATION) and self.ours(t):
            c = decl.type.get_canonical()
            n = c.get_num_template_arguments()
            if n > 0:
                entry['template'] = t.canonical.get_usr()
                entry['args'] = [self.pattern_of(c.get_template_argument_type(i)) for i in range(n)]
                self.note_class(t)

    def pattern_of(self, t, depth=0):
        """A type as the class graph reads it: ['param', i] for a template's parameter, ['usr', u]
        for a class, ['instance', template, [arguments]] for a template instantiated over
        parameters; None for any other."""
        if depth > 8:
            return None
        c = t.get_canonical()
        m = _PARAM.fullmatch(c.spelling)
        if m:
            return ['param', int(m.group(1))]
        d = c.get_declaration()
        if d.kind == K.NO_DECL_FOUND:
            return None
        if d.kind in (K.CLASS_TEMPLATE, K.CLASS_TEMPLATE_PARTIAL_SPECIALIZATION):
            n = c.get_num_template_arguments()
            self.note_if_ours(d)
            return ['instance', d.canonical.get_usr(),
                    [self.pattern_of(c.get_template_argument_type(i), depth + 1) for i in range(max(n, 0))]]
        if c.kind == T.RECORD:
            self.note_if_ours(d)
            return ['usr', d.canonical.get_usr()]
        return None

    def note_if_ours(self, d):
        """A class of the tree, or a specialisation of one of its templates, joins the graph; a
        library's class is a node without bases."""
        if self.ours(d) or self.ours(_template_of(d)):
            self.note_class(d)

    def ours(self, d):
        return d is not None and (self.rel(d) is not None or (d.get_definition() is not None
                                                              and self.rel(d.get_definition()) is not None))

    def type_records(self, t):
        found, flags = set(), set()
        self.records_in(t, False, found, flags)
        return found, flags

    def pointer_records(self, t):
        """The records a value of type t is the address of (a pointer or reference to one)."""
        c = t.get_canonical()
        if c.kind in (T.POINTER, T.LVALUEREFERENCE, T.RVALUEREFERENCE):
            p = c.get_pointee().get_canonical()
            if p.kind == T.RECORD:
                d = p.get_declaration()
                if d.kind != K.NO_DECL_FOUND and (self.rel(d.canonical) or (d.get_definition() is not None
                                                                               and self.rel(d.get_definition()))):
                    self.note_class(d)
                    return {d.canonical.get_usr()}
        return set()

    # --- the tree

    def read(self):
        for d in self.tu.diagnostics:
            if d.severity >= ci.Diagnostic.Error:
                loc = d.location
                name = loc.file.name if loc.file else '?'
                real = os.path.realpath(name)
                rel = real[len(self.root):] if real.startswith(self.root) else name
                self.facts['errors'].append('%s:%d %s' % (rel, loc.line, d.spelling))
        for c in self.tu.cursor.get_children():
            if self.rel(c):
                self.at = c
                try:
                    self.top(c, None)
                except Exception as e:  # noqa: BLE001 - named where it happened, never a traceback
                    at = self.at if self.at is not None and self.rel(self.at) else c
                    self.unfollowed(at, 'a construct the check cannot follow (%s: %s)' % (type(e).__name__, e))
        return self.facts

    def top(self, c, owner):
        k = c.kind
        if k in (K.NAMESPACE, K.LINKAGE_SPEC, K.UNEXPOSED_DECL):
            for x in c.get_children():
                if self.rel(x):
                    self.top(x, owner)
            return
        if k in (K.CLASS_DECL, K.STRUCT_DECL, K.UNION_DECL, K.CLASS_TEMPLATE,
                 K.CLASS_TEMPLATE_PARTIAL_SPECIALIZATION):
            if not c.is_definition():
                return
            self.note_class(c)
            self.derives(c)
            for x in c.get_children():
                if self.rel(x):
                    self.top(x, c)
            return
        if k == K.FIELD_DECL:
            self.declaration(c, 'field', owner)
            return
        if k == K.VAR_DECL:
            if owner is None:
                parent = c.semantic_parent
                # A class's static defined outside it is read at its declaration; an extern one
                # where it is defined.
                if parent is not None and parent.kind in (K.CLASS_DECL, K.STRUCT_DECL, K.CLASS_TEMPLATE):
                    return
                if not c.is_definition():
                    return
            self.declaration(c, 'global' if owner is None else 'field', owner)
            return
        if k in (K.FUNCTION_DECL, K.CXX_METHOD, K.CONSTRUCTOR, K.DESTRUCTOR, K.FUNCTION_TEMPLATE,
                 K.CONVERSION_FUNCTION):
            if k == K.CXX_METHOD or (k == K.FUNCTION_TEMPLATE and c.semantic_parent.kind in (
                    K.CLASS_DECL, K.STRUCT_DECL, K.CLASS_TEMPLATE)):
                for base in _overridden(c):
                    self.facts['overrides'].append([base, c.get_usr()])
            if c.is_definition():
                self.function(c)
            return

    def derives(self, c):
        for b in c.get_children():
            if b.kind != K.CXX_BASE_SPECIFIER:
                continue
            found, flags = self.type_records(b.type)
            if found or flags & {'void', 'any'}:
                f, line = self.where(c)
                self.facts['derives'].append({'file': f, 'line': line, 'name': c.spelling,
                                              'base': b.type.spelling, 'types': sorted(found)})

    def who(self, c, owner, kind):
        if kind == 'static':
            return 'static ' + c.spelling
        if owner is not None:
            return '%s::%s' % (owner.spelling or '(anonymous)', c.spelling)
        return '::' + c.spelling

    def declaration(self, c, kind, owner):
        found, flags = self.type_records(c.type)
        f, line = self.where(c)
        ext = c.extent
        first = ext.start.line if ext.start.file and self.rel_file(ext.start.file) == f else line
        last = ext.end.line if ext.end.file and self.rel_file(ext.end.file) == f else line
        usr = c.get_usr()
        self.facts['decls'].append({'usr': usr, 'file': f, 'line': line, 'first': min(first, line),
                                    'last': max(last, line), 'who': self.who(c, owner, kind), 'kind': kind,
                                    'type': c.type.spelling, 'types': sorted(found), 'flags': sorted(flags)})
        for x in c.get_children():
            if x.kind.is_expression() or x.kind == K.LAMBDA_EXPR:
                objects = self.carried(x, {})
                if objects:
                    self.store(usr, x, objects, 'its initialiser', c, 'the initialiser of ' + _qualified(c))
                self.walk(x, {}, None)

    def rel_file(self, f):
        real = os.path.realpath(f.name)
        return real[len(self.root):] if real.startswith(self.root) else None

    # --- values

    def strip(self, e):
        while e is not None and e.kind in (K.UNEXPOSED_EXPR, K.PAREN_EXPR, K.CSTYLE_CAST_EXPR, K.CXX_STATIC_CAST_EXPR,
                                           K.CXX_REINTERPRET_CAST_EXPR, K.CXX_CONST_CAST_EXPR,
                                           K.CXX_FUNCTIONAL_CAST_EXPR, BIT_CAST):
            kids = [x for x in e.get_children() if x.kind.is_expression() or x.kind == K.LAMBDA_EXPR]
            if len(kids) != 1:
                break
            e = kids[-1]
        return e

    def callee_name(self, call):
        r = call.referenced
        if r is None:
            return '', ''
        return r.spelling, _qualified(r)

    def carried(self, e, env, depth=0):
        """The records whose objects' addresses the value of e is (or keeps): by its type, through
        casts, locals that were given one, calls that hand back what they are handed, captures."""
        if e is None or depth > 20:
            return set()
        s = self.strip(e)
        if s is not e:
            return self.carried(s, env, depth + 1)
        k = e.kind
        if k in (K.CXX_NULL_PTR_LITERAL_EXPR, K.GNU_NULL_EXPR, K.INTEGER_LITERAL, K.STRING_LITERAL):
            return set()
        # The value's own type: casts are taken off first, so that it is where the value came from.
        out = set(self.pointer_records(e.type)) if k != K.LAMBDA_EXPR else set()
        if k == K.DECL_REF_EXPR:
            r = e.referenced
            if r is not None:
                out |= env.get(r.get_usr(), set())
            return out
        if k == K.UNARY_OPERATOR:
            kids = list(e.get_children())
            if kids:
                toks = [t.spelling for t in e.get_tokens()][:1]
                inner = self.strip(kids[0])
                if toks == ['&'] and inner is not None:
                    out |= self.address_of(inner, env)
                    if inner.kind == K.MEMBER_REF_EXPR:
                        # The address of a part of an object (a link inside it) is the object's.
                        base = list(inner.get_children())
                        if base:
                            out |= self.carried(base[0], env, depth + 1)
            return out
        if k == K.CONDITIONAL_OPERATOR:
            kids = list(e.get_children())
            for x in kids[1:]:
                out |= self.carried(x, env, depth + 1)
            return out
        if k == K.LAMBDA_EXPR:
            out |= self.captured(e, env)
            return out
        if k in (K.CALL_EXPR,):
            args = list(e.get_arguments())
            if self.standard(e.referenced) and self.passes_on(e):
                for a in args:
                    out |= self.carried(a, env, depth + 1)

            r = e.referenced
            if r is not None:
                key = r.get_usr()
                t = _template_of(r)
                if out:
                    if r.kind == K.CXX_METHOD and r.spelling == 'get' and self.shares(e):
                        out.add(SHARE)
                    elif self.rel(r):
                        # Whether the answer is a share's raw pointer is known where the function is
                        # defined, which may be another source: its facts say (answers).
                        out.add(ANSWER + key)
                        if t is not None:
                            out.add(ANSWER + t.get_usr())
                passes = self.returns_param.get(key)
                if passes is None and t is not None:
                    passes = self.returns_param.get(t.get_usr())
                if passes is None:
                    d = r.get_definition() or (t.get_definition() if t is not None else None)
                    if d is not None and self.rel(d):
                        passes = self.summarise(d)
                for i in passes or ():
                    if i < len(args):
                        out |= self.carried(args[i], env, depth + 1)
            return out
        if k == K.INIT_LIST_EXPR and e.type.get_canonical().kind in (T.CONSTANTARRAY, T.INCOMPLETEARRAY):
            # An array's elements; a record made of what it is handed keeps it in its own fields,
            # which are read as holders themselves.
            for x in e.get_children():
                out |= self.carried(x, env, depth + 1)
            return out
        if k == K.UNEXPOSED_EXPR or k == K.CXX_FUNCTIONAL_CAST_EXPR:
            for x in e.get_children():
                out |= self.carried(x, env, depth + 1)
        return out

    def shares(self, call):
        """A get() called on a std::shared_ptr (directly or through a pointer to one)."""
        kids = list(call.get_children())
        callee = self.strip(kids[0]) if kids else None
        if callee is None or callee.kind != K.MEMBER_REF_EXPR:
            return False
        base = list(callee.get_children())
        if not base:
            return False
        t = base[0].type.get_canonical()
        if t.kind in (T.POINTER, T.LVALUEREFERENCE, T.RVALUEREFERENCE):
            t = t.get_pointee().get_canonical()
        d = t.get_declaration()
        return d.kind != K.NO_DECL_FOUND and d.spelling in ('shared_ptr', '__shared_ptr') and \
            _qualified(d).startswith('std::')

    def address_of(self, inner, env):
        """&x: the bytes at x are an object's address when x is a pointer to one (memcpy's source)."""
        return set(self.pointer_records(inner.type)) | (env.get(inner.referenced.get_usr(), set())
                                                        if inner.kind == K.DECL_REF_EXPR and inner.referenced else set())

    def captured(self, lam, env):
        out = set()
        params = set()
        for x in lam.walk_preorder():
            if x.kind == K.PARM_DECL or x.kind == K.VAR_DECL:
                params.add(x.get_usr())
        for x in lam.walk_preorder():
            if x.kind in (K.DECL_REF_EXPR, K.VARIABLE_REF) and x.referenced is not None:
                u = x.referenced.get_usr()
                if u not in params and x.referenced.kind in (K.VAR_DECL, K.PARM_DECL) and \
                        not self.lasting(x.referenced):
                    out |= self.pointer_records(x.referenced.type) | env.get(u, set())
            elif x.kind == K.CXX_THIS_EXPR:
                out |= self.pointer_records(x.type)
            elif x.kind == K.MEMBER_REF_EXPR:
                kids = list(x.get_children())
                if not kids and x.referenced is not None and x.referenced.kind == K.FIELD_DECL:
                    parent = x.referenced.semantic_parent
                    out |= self.pointer_records(parent.type) if parent is not None else set()
        return out

    def summarise(self, fn):
        """Which parameters a function's answer passes on: return p; return (T)p; or a local given
        p (its bytes copied into it, as a bit-cast helper does) returned."""
        key = fn.get_usr()
        if key in self.returns_param:
            return self.returns_param[key]
        self.returns_param[key] = ()
        env = self.parameter_env(fn)
        self.locals_given(fn, env)
        passes = set()
        for x in fn.walk_preorder():
            if x.kind == K.RETURN_STMT:
                for v in x.get_children():
                    passes |= {int(m[len(PARAM):]) for m in self.carried(v, env) if m.startswith(PARAM)}
        self.returns_param[key] = tuple(sorted(passes))
        return self.returns_param[key]

    def parameter_env(self, fn):
        params = list(fn.get_arguments()) if fn.kind != K.FUNCTION_TEMPLATE else \
            [p for p in fn.get_children() if p.kind == K.PARM_DECL]
        return {p.get_usr(): {PARAM + str(i)} for i, p in enumerate(params)}

    def locals_given(self, fn, env):
        """What each local of a function is given (its initialiser, a store into it, a copy of
        bytes into it), in env, for a summary of the function."""
        for _ in range(2):
            for x in fn.walk_preorder():
                if x.kind == K.VAR_DECL:
                    init = [y for y in x.get_children() if y.kind.is_expression()]
                    if init:
                        env.setdefault(x.get_usr(), set()).update(self.carried(init[-1], env))
                elif x.kind == K.CALL_EXPR and self.copies(x):
                    args = list(x.get_arguments())
                    into, source = self.copies(x)
                    dest = self.copy_place(args[into])
                    if dest is not None and dest.kind == K.DECL_REF_EXPR and dest.referenced is not None:
                        env.setdefault(dest.referenced.get_usr(), set()).update(self.copied(args[source], env))
                elif x.kind == K.BINARY_OPERATOR:
                    kids = list(x.get_children())
                    if len(kids) == 2 and self.operator_between(x, kids[0]) == '=':
                        lhs = self.strip(kids[0])
                        if lhs is not None and lhs.kind == K.DECL_REF_EXPR and lhs.referenced is not None:
                            env.setdefault(lhs.referenced.get_usr(), set()).update(self.carried(kids[1], env))

    def out_params(self, fn):
        """Which parameter a function stores into the place another parameter points or refers
        at: [(from, into)] (*out = p; out = p through a reference; a copy of p's bytes to out)."""
        key = fn.get_usr()
        if key in self.out_summaries:
            return self.out_summaries[key]
        self.out_summaries[key] = []
        env = self.parameter_env(fn)
        params = {u: int(next(iter(m))[len(PARAM):]) for u, m in env.items()}
        self.locals_given(fn, env)
        found = set()

        def into(e):
            e = self.strip(e)
            if e is not None and e.kind == K.UNARY_OPERATOR:
                kids = list(e.get_children())
                e = self.strip(kids[0]) if kids else None
            while e is not None and e.kind == K.ARRAY_SUBSCRIPT_EXPR:
                e = self.strip(next(iter(e.get_children()), None))
            if e is not None and e.kind == K.DECL_REF_EXPR and e.referenced is not None:
                return params.get(e.referenced.get_usr())
            return None

        for x in fn.walk_preorder():
            value, place = None, None
            if x.kind == K.BINARY_OPERATOR:
                kids = list(x.get_children())
                if len(kids) == 2 and self.operator_between(x, kids[0]) == '=':
                    place, value = into(kids[0]), self.carried(kids[1], env)
            elif x.kind == K.CALL_EXPR and self.copies(x):
                args = list(x.get_arguments())
                i, j = self.copies(x)
                place, value = into(args[i]), self.copied(args[j], env)
            if place is not None and value:
                found |= {(int(m[len(PARAM):]), place) for m in value if m.startswith(PARAM)}
        self.out_summaries[key] = sorted(found)
        return self.out_summaries[key]

    def copy_place(self, dest):
        """Where a copy of bytes goes: x for &x, an array or a pointer itself."""
        d = self.strip(dest)
        if d is not None and d.kind == K.UNARY_OPERATOR:
            inner = list(d.get_children())
            if inner and [t.spelling for t in d.get_tokens()][:1] == ['&']:
                return self.strip(inner[0])
        return d

    def copied(self, src, env):
        """The objects whose addresses lie in the bytes a copy reads: &x's where x keeps one, or
        what a local buffer was given."""
        s = self.strip(src)
        if s is None:
            return set()
        if s.kind == K.UNARY_OPERATOR:
            si = list(s.get_children())
            if si and [t.spelling for t in s.get_tokens()][:1] == ['&']:
                return self.address_of(self.strip(si[0]), env)
        if s.kind == K.DECL_REF_EXPR and s.referenced is not None:
            return set(env.get(s.referenced.get_usr(), set()))
        return set()

    def lasting(self, var):
        """A variable that outlives the call: at namespace scope, a class's static, a static local."""
        if var.kind != K.VAR_DECL:
            return False
        if var.storage_class in (ci.StorageClass.STATIC, ci.StorageClass.EXTERN):
            return True
        if var.tls_kind != ci.TLSKind.NONE:
            # A thread's variable lasts as long as the thread.
            return True
        p = var.semantic_parent
        return p is not None and p.kind in (K.NAMESPACE, K.TRANSLATION_UNIT, K.CLASS_DECL, K.STRUCT_DECL,
                                             K.CLASS_TEMPLATE, K.UNION_DECL)

    def target(self, lhs):
        """The declaration an assignment to lhs keeps into, when it lasts: a field (of any object), a
        variable at namespace scope, a class's static or a static local; through subscripts."""
        e = self.strip(lhs)
        for _ in range(8):
            if e is None:
                return None
            if e.kind == K.MEMBER_REF_EXPR and e.referenced is not None and e.referenced.kind == K.FIELD_DECL:
                return e.referenced
            if e.kind == K.MEMBER_REF_EXPR and e.referenced is not None and e.referenced.kind == K.VAR_DECL:
                return e.referenced
            if e.kind == K.DECL_REF_EXPR and e.referenced is not None:
                alias = self.aliases.get(e.referenced.get_usr())
                if alias is not None:
                    return alias
                return e.referenced if self.lasting(e.referenced) else None
            if e.kind == K.UNARY_OPERATOR and [t.spelling for t in e.get_tokens()][:1] == ['*']:
                e = self.strip(next(iter(e.get_children()), None))
                if e is not None and e.kind == K.DECL_REF_EXPR and e.referenced is not None:
                    return self.aliases.get(e.referenced.get_usr())
                return None
            if e.kind in (K.ARRAY_SUBSCRIPT_EXPR,):
                e = self.strip(next(iter(e.get_children()), None))
                continue
            if e.kind == K.CALL_EXPR and e.spelling in ('operator[]', 'at', 'operator*', 'front', 'back'):
                kids = list(e.get_children())
                e = self.strip(kids[0]) if kids else None
                if e is not None and e.kind == K.MEMBER_REF_EXPR and e.referenced is not None and \
                        e.referenced.kind == K.CXX_METHOD:
                    kids = list(e.get_children())
                    e = self.strip(kids[0]) if kids else None
                continue
            return None
        return None

    def store(self, target_usr, at, objects, what, statement=None, how=None):
        f, line = self.where(at)
        self.facts['stores'].append({'target': target_usr, 'file': f, 'line': line, 'objects': sorted(objects),
                                     'what': what})
        self.kept(statement or at, objects, how or what, target=target_usr)

    def kept(self, statement, objects, how, callee=None, index=None, target=None):
        """What a statement keeps (in target, or a place when none), or hands to a function of the
        tree, which may keep it: a share's raw pointer, or a parameter of the function being read."""
        if self.fn is not None and callee is None:
            for m in objects:
                if m.startswith(PARAM):
                    self.facts['kept_params'].append([self.fn, int(m[len(PARAM):]), target])
        if not any(m == SHARE or m.startswith(ANSWER) for m in objects):
            return
        f, line = self.rel_file(statement.extent.start.file) if statement.extent.start.file else None, \
            statement.extent.start.line
        if f is None:
            f, line = self.where(statement)
        end = statement.extent.end
        last = end.line if end.file and self.rel_file(end.file) == f else line
        fact = {'file': f, 'line': line, 'last': max(line, last), 'how': how,
                'objects': sorted(m for m in objects if not m.startswith(PARAM))}
        if callee is not None:
            fact['callees'], fact['index'] = callee, index
        self.facts['share_keeps'].append(fact)

    def keep_into(self, target, value, env, what, statement=None):
        if target is None:
            return
        objects = self.carried(value, env)
        if objects:
            self.store(target.canonical.get_usr() if target.kind == K.VAR_DECL else target.get_usr(), value,
                       objects, what, statement, '%s into %s' % (what, _qualified(target)))

    # --- functions

    def function(self, fn):
        usr = fn.get_usr()
        f, line = self.where(fn)
        info = {'file': f, 'line': line, 'calls': set(), 'name': _qualified(fn), 'usr': usr}
        if fn.kind == K.CXX_METHOD and _answers_value(fn.result_type):
            # What a question of an object answers: a constant of its class's own (a kind), or
            # another question's answer (an adapter's).
            info['constant'] = self.constant_answer(fn) if fn.is_virtual_method() and not list(
                fn.get_arguments()) else None
            info['asks'] = self.asked(fn)
        self.facts['functions'][usr] = info
        env = {}
        outer, outer_params, self.fn = self.fn, self.params, usr
        params = list(fn.get_arguments()) if fn.kind != K.FUNCTION_TEMPLATE else \
            [p for p in fn.get_children() if p.kind == K.PARM_DECL]
        self.params = [p.get_usr() for p in params]
        for i, p in enumerate(params):
            if self.pointer_records(p.type):
                env[p.get_usr()] = {PARAM + str(i)}
        # A constructor's list: MEMBER_REF then the member's initialiser.
        if fn.kind == K.CONSTRUCTOR:
            kids = list(fn.get_children())
            for i, x in enumerate(kids):
                if x.kind == K.MEMBER_REF and x.referenced is not None and i + 1 < len(kids):
                    v = kids[i + 1]
                    if v.kind.is_expression():
                        self.keep_into(x.referenced, v, env, "a constructor's list")
        # Twice: a local given an address in a loop's later statement keeps it in its earlier ones.
        self.walk(fn, env, info, first=False)
        self.walk(fn, env, info, first=True)
        info['calls'] = sorted(info['calls'])
        del info['usr']
        if fn.type.kind == T.FUNCTIONPROTO and self.pointer_records(fn.type.get_result()):
            answers = set()
            for x in fn.walk_preorder():
                if x.kind == K.RETURN_STMT:
                    for v in x.get_children():
                        answers |= {m for m in self.carried(v, env) if m == SHARE or m.startswith(ANSWER)}
            if answers:
                self.facts['answers'][usr] = sorted(answers)
        self.fn, self.params = outer, outer_params

    def watched_call(self, e):
        """A call of a kind look-up: 'taken' for one that answers what it is handed (a template
        over the kind it passes on, which picks a way), 'kind' for one that answers whether the
        kind was accepted (a flag of its own), which hears a refusal."""
        if e.kind != K.CALL_EXPR or e.referenced is None:
            return None
        r = e.referenced
        if r.kind != K.FUNCTION_DECL or not _qualified(r).startswith(LOOKUP):
            return None
        answer = r.result_type.get_canonical().kind
        if answer == T.VOID:
            return None
        if _template_of(r) is not None:
            return 'taken'
        return 'kind' if answer == T.BOOL else None

    def walk(self, node, env, info, first=True):
        """Every expression and statement under node: stores into what lasts, places, calls and
        kind reads (with the local each initialises, and the locals a kind look-up is handed)."""
        stack = [(node, 0, None)]
        reads, handed = [], set()
        while stack:
            n, w, local = stack.pop()
            k = n.kind
            self.at = n
            if k in UNKNOWN and first:
                self.unfollowed(n, 'an expression or statement of a kind the check does not know (clang cursor '
                                   'kind %d)' % k.value)
            if k in (K.CLASS_DECL, K.STRUCT_DECL, K.CLASS_TEMPLATE) and n is not node:
                continue
            if k == K.VAR_DECL and n is not node:
                if self.lasting(n):
                    if first:
                        self.declaration(n, 'static', None)
                    continue
                init = [x for x in n.get_children() if x.kind.is_expression() or x.kind == K.LAMBDA_EXPR]
                if init:
                    env.setdefault(n.get_usr(), set()).update(self.carried(init[-1], env))
                    self.alias(n, init[-1])
                    if first and info is not None:
                        call = self.given_taken(init[-1])
                        if call is not None:
                            self.taken_locals[n.get_usr()] = call
                for x in reversed(list(n.get_children())):
                    stack.append((x, w, n.get_usr()))
                continue
            if first and info is not None:
                if k == K.CALL_EXPR and n.referenced is not None:
                    r = n.referenced
                    info['calls'].add(r.get_usr())
                    t = _template_of(r)
                    if t is not None:
                        info['calls'].add(t.get_usr())
                if k in (K.DECL_REF_EXPR, K.MEMBER_REF_EXPR) and n.referenced is not None \
                        and n.referenced.kind in (K.FUNCTION_DECL, K.CXX_METHOD, K.FUNCTION_TEMPLATE):
                    info['calls'].add(n.referenced.get_usr())
                if k == K.CALL_EXPR and n.referenced is not None and n.referenced.kind == K.CONSTRUCTOR:
                    info['calls'].add(n.referenced.get_usr())
            if first and k == K.CALL_EXPR:
                self.call(n, env)
            if first and k == K.BINARY_OPERATOR:
                self.binary(n, env)
                if info is not None:
                    self.take_into(n)
            if first and info is not None:
                self.note_tested(n)
                fact = self.kind_read(n, w, info)
                if fact is not None:
                    fact['local'] = local
                    reads.append(fact)
                if k in (K.SWITCH_STMT, K.IF_STMT):
                    self.taken(n, info)
                elif k == K.RETURN_STMT:
                    answer = [self.strip(x) for x in n.get_children()]
                    if answer and answer[0] is not None and answer[0].kind == K.CONDITIONAL_OPERATOR:
                        self.taken(answer[0], info)
            if k == K.CALL_EXPR and self.watched_call(n):
                w += 1
                for y in n.walk_preorder():
                    if y.kind == K.DECL_REF_EXPR and y.referenced is not None:
                        handed.add(y.referenced.get_usr())
            for x in reversed(list(n.get_children())):
                stack.append((x, w, local))
        for fact in reads:
            fact['heard'] = fact['heard'] or fact['local'] in handed
            if fact['local'] in self.refused_locals and 'tested' in fact:
                fact['tested'] = True
            fact['local'] = None
            self.facts['kind_reads'].append(fact)

    def take_into(self, n):
        """A local given a taken look-up's answer by a store: its tests test that answer."""
        kids = list(n.get_children())
        if len(kids) != 2:
            return
        lhs = self.strip(kids[0])
        if lhs is None or lhs.kind != K.DECL_REF_EXPR or lhs.referenced is None or \
                self.operator_between(n, kids[0]) != '=':
            return
        call = self.given_taken(kids[1])
        if call is not None:
            self.taken_locals[lhs.referenced.get_usr()] = call

    def given_taken(self, value):
        """The taken look-up whose answer a value is (or a test of, const bool two = Taken() <= 1)."""
        v = self.strip(value)
        if v is not None and v.kind == K.CALL_EXPR and self.watched_call(v) == 'taken':
            return v
        if v is not None and v.kind == K.BINARY_OPERATOR:
            for x in v.get_children():
                x = self.strip(x)
                if x is not None and x.kind == K.CALL_EXPR and self.watched_call(x) == 'taken':
                    return x
        return None

    def alias(self, var, init):
        """A local reference to a place that lasts (T& r = m_x), or a pointer to one (T* p = &m_x):
        what is written through it is kept there."""
        kind = var.type.get_canonical().kind
        place = self.strip(init)
        if kind == T.POINTER and place is not None and place.kind == K.UNARY_OPERATOR and \
                [t.spelling for t in place.get_tokens()][:1] == ['&']:
            place = self.strip(next(iter(place.get_children()), None))
        elif kind not in (T.LVALUEREFERENCE, T.RVALUEREFERENCE):
            return
        t = self.target(place) if place is not None else None
        if t is not None:
            self.aliases[var.get_usr()] = t

    def unfollowed(self, n, what):
        f, line = self.where(n)
        if f is not None:
            self.facts['unfollowed'].append({'file': f, 'line': line, 'what': what})

    def binary(self, n, env):
        kids = list(n.get_children())
        if len(kids) != 2:
            return
        op = self.operator_between(n, kids[0])
        if op == '=':
            t = self.target(kids[0])
            if t is not None:
                self.keep_into(t, kids[1], env, 'a store', n)
            else:
                lhs = self.strip(kids[0])
                if lhs is not None and lhs.kind == K.DECL_REF_EXPR and lhs.referenced is not None:
                    env.setdefault(lhs.referenced.get_usr(), set()).update(self.carried(kids[1], env))

    def operator_between(self, n, lhs):
        return cursors.operator_between(n, lhs)

    def call(self, n, env):
        name, qualified = self.callee_name(n)
        args = list(n.get_arguments())
        bare = qualified.split('::')[-1] if qualified else name
        if name == 'operator=' and len(args) <= 2:
            kids = [x for x in n.get_children()]
            if len(kids) >= 2:
                lhs, rhs = kids[0], kids[-1]
                if len(args) == 1:
                    # a member operator=: the object is the callee's base
                    callee = self.strip(kids[0])
                    if callee is not None and callee.kind == K.MEMBER_REF_EXPR:
                        base = list(callee.get_children())
                        lhs = base[0] if base else lhs
                t = self.target(lhs)
                if t is not None:
                    self.keep_into(t, rhs, env, 'a store', n)
                else:
                    l = self.strip(lhs)
                    if l is not None and l.kind == K.DECL_REF_EXPR and l.referenced is not None:
                        env.setdefault(l.referenced.get_usr(), set()).update(self.carried(rhs, env))
            return
        deleter = len(args) >= 2 and self.share_made(n)
        aliasing = deleter and self.shares_type(args[0].type)
        thread = self.starts_thread(n)
        if deleter or thread:
            objects = set()
            for a in (args[1:2] if aliasing else args[:1] if deleter else args):
                objects |= self.carried(a, env)
            if aliasing:
                bare = 'a std::shared_ptr sharing another\'s ownership (the aliasing constructor)'
            elif deleter:
                bare = 'a std::shared_ptr with a deleter of its own'
            else:
                bare = 'a thread\'s start (' + _qualified(thread) + ')'
            if objects:
                self.place(n, objects, 'keeps a %s in a place of ' + bare)
            return
        copy = self.copies(n)
        if copy is not None:
            objects = self.copied(args[copy[1]], env)
            place = self.copy_place(args[copy[0]])
            if objects and place is not None:
                t = self.target(place)
                if t is not None:
                    self.store(t.canonical.get_usr() if t.kind == K.VAR_DECL else t.get_usr(), n, objects,
                               'a copy of its bytes', n, 'a copy of its bytes into ' + _qualified(t))
                elif place.kind == K.DECL_REF_EXPR and place.referenced is not None:
                    # Into a local, which may be stored where it lasts after.
                    env.setdefault(place.referenced.get_usr(), set()).update(objects)
            return
        if self.unseen(n.referenced, n):
            self.unseen_call(n, args, env)
            return
        if name in PUTS and n.referenced is not None and n.referenced.kind in (K.CXX_METHOD, K.FUNCTION_TEMPLATE):
            kids = list(n.get_children())
            callee = self.strip(kids[0]) if kids else None
            if callee is not None and callee.kind == K.MEMBER_REF_EXPR:
                base = list(callee.get_children())
                t = self.target(base[0]) if base else None
                if t is not None and not (name.startswith('emplace') and self.holds_records(t.type)):
                    objects = set()
                    for a in args:
                        objects |= self.carried(a, env)
                    if objects:
                        self.store(t.canonical.get_usr() if t.kind == K.VAR_DECL else t.get_usr(), n, objects,
                                   'an element put into it', n, 'an element put into ' + _qualified(t))
            return
        r = n.referenced
        if r is not None and r.kind in (K.FUNCTION_DECL, K.CXX_METHOD, K.CONSTRUCTOR, K.FUNCTION_TEMPLATE) and \
                self.rel(r):
            # A function of the tree handed a share's raw pointer or a parameter: whether it keeps
            # that argument is known where it is defined (kept_params).
            t = _template_of(r)
            callees = [r.get_usr()] + ([t.get_usr()] if t is not None else [])
            d = r.get_definition() or (t.get_definition() if t is not None else None)
            if d is not None and self.rel(d):
                for i, j in self.out_params(d):
                    if i < len(args) and j < len(args):
                        objects = self.carried(args[i], env)
                        place = self.copy_place(args[j])
                        into = self.target(place) if place is not None else None
                        if objects and into is not None:
                            self.store(into.canonical.get_usr() if into.kind == K.VAR_DECL else into.get_usr(), n,
                                       objects, 'a store through an out-parameter of ' + _qualified(r), n)
                        elif objects and place is not None and place.kind == K.DECL_REF_EXPR and place.referenced:
                            env.setdefault(place.referenced.get_usr(), set()).update(objects)
            for i, a in enumerate(args):
                objects = self.carried(a, env)
                if t is not None and self.fn is not None:
                    records = sorted(o for o in objects if not o.startswith((SHARE, ANSWER, PARAM)))
                    if records:
                        self.facts['template_args'].append([self.fn, t.get_usr(), i, records])
                if self.fn is not None:
                    for m in objects:
                        if m.startswith(PARAM):
                            for c in callees:
                                self.facts['passed_params'].append([self.fn, int(m[len(PARAM):]), c, i])
                self.kept(n, objects, 'a call of ' + _qualified(r), callees, i)

    def place(self, n, objects, what):
        """A statement that hands objects on where the check does not follow them: it names the
        way they are heard, or says that the callee keeps nothing."""
        # Where the statement begins (a call's own place is its callee's name).
        f, line = self.rel_file(n.extent.start.file) if n.extent.start.file else None, n.extent.start.line
        if f is None:
            f, line = self.where(n)
        ext = n.extent
        last = ext.end.line if ext.end.file and self.rel_file(ext.end.file) == f else line
        self.facts['places'].append({'file': f, 'line': line, 'last': max(line, last), 'what': what,
                                     'objects': sorted(o for o in objects if not o.startswith(
                                         (SHARE, ANSWER, PARAM)))})
        self.kept(n, objects, what.replace('keeps a %s ', '').replace('hands a %s ', ''))

    def standard(self, r):
        """A function of the standard library: its body is there but not followed; what it does
        with what it is handed is read from its types."""
        if r is None or r.kind not in _FUNCTIONS:
            return False
        if _qualified(r).startswith(_STANDARD):
            return True
        # The language's own allocation functions (::operator new, ::operator delete).
        return r.spelling.startswith('operator ') and not self.ours(r) and \
            not (r.semantic_parent is not None and r.semantic_parent.kind in (K.CLASS_DECL, K.STRUCT_DECL))

    def passes_on(self, call):
        """Whether a standard call's answer keeps what it is handed: a standard object made of it,
        an answer that can point at anything (a pointer, a reference, a record: a pair, a bound
        call, a std::any), or one of the type its template names (a bit or any cast's)."""
        r = call.referenced
        answer = call.type.get_canonical()
        d = answer.get_declaration()
        if d.kind != K.NO_DECL_FOUND and d.spelling in ('unique_ptr', 'shared_ptr', '__shared_ptr'):
            # An owning pointer keeps no pointer of its own (one with a deleter is a place).
            return False
        if r.kind == K.CONSTRUCTOR:
            return True
        if answer.kind in (T.POINTER, T.LVALUEREFERENCE, T.RVALUEREFERENCE, T.RECORD, T.MEMBERPOINTER) or \
                answer.kind == T.UNEXPOSED:
            return True
        t = _template_of(r)
        if t is not None and t.kind == K.FUNCTION_TEMPLATE:
            return bool(_PARAM.fullmatch(t.result_type.get_canonical().spelling))
        return False

    def unseen(self, r, call):
        """A callee whose body the check does not see: not the tree's (a Win32 call, the C
        run-time's, a compiler's builtin, a pointer to a function), nor the standard library's."""
        if r is None or r.kind not in _FUNCTIONS:
            # Through a pointer to a function (a plug-in's export, a callback): a pointer to a
            # member function of the tree's classes calls one of the tree's, and a callable of a
            # type a template's instantiation decides is read where it is instantiated.
            return self.through_pointer(call)
        if self.ours(r) or self.ours(_template_of(r)):
            return False
        return not self.standard(r)

    def through_pointer(self, call):
        kids = list(call.get_children())
        if not kids:
            return False
        c = kids[0].type.get_canonical()
        if c.kind == T.POINTER:
            c = c.get_pointee().get_canonical()
        return c.kind in (T.FUNCTIONPROTO, T.FUNCTIONNOPROTO)

    def parameters(self, call):
        """The types of a call's parameters, and whether more may follow (a C ellipsis)."""
        r = call.referenced
        if r is not None and r.kind in _FUNCTIONS:
            t = r.type
        else:
            kids = list(call.get_children())
            t = kids[0].type if kids else None
        if t is None:
            return [], True
        c = t.get_canonical()
        if c.kind in (T.POINTER, T.LVALUEREFERENCE):
            c = c.get_pointee().get_canonical()
        if c.kind == T.FUNCTIONPROTO:
            return list(c.argument_types()), c.is_function_variadic()
        return [], True

    def copies(self, call):
        """A function the check does not see that copies bytes: one handed a pointer to bytes to
        write and one to bytes it only reads (memcpy, RtlMoveMemory): (into, from) indices."""
        if call.kind != K.CALL_EXPR or not self.unseen(call.referenced, call):
            return None
        types, _ = self.parameters(call)
        into = [i for i, t in enumerate(types) if _bytes_pointer(t) and not _read_only(t)]
        source = [i for i, t in enumerate(types) if _bytes_pointer(t) and _read_only(t)]
        sizes = [i for i, t in enumerate(types) if t.get_canonical().kind in (T.UINT, T.ULONG, T.ULONGLONG)]
        if len(into) == 1 and len(source) == 1 and len(sizes) == len(types) - 2 and \
                len(types) == len(list(call.get_arguments())):
            return into[0], source[0]
        return None

    def unseen_call(self, n, args, env):
        """A function the check does not see handed an object's address or bits through a
        parameter that is no object's and may keep it (a void pointer, a number, a pointer to
        bytes, one more after an ellipsis), or handed the address of a pointer to one (an
        out-parameter): what it does with it is not followed, and the statement says."""
        types, _ = self.parameters(n)
        r = n.referenced
        callee = _qualified(r) if r is not None and r.kind in _FUNCTIONS else 'a pointer to a function'
        for i, a in enumerate(args):
            t = types[i] if i < len(types) else None
            if t is not None and (_read_only(t) or self.pointer_records(t)):
                continue
            objects = {o for o in self.carried(a, env) if not o.startswith(PARAM)}
            out = self.pointed_pointer(a)
            if out:
                self.place(n, out, 'hands the address of a pointer to a %s (an out-parameter) to ' + callee +
                           ', whose body the check does not see,')
            elif objects:
                self.place(n, objects, 'hands a %s to ' + callee + ', whose body the check does not see, through '
                           + ('a parameter of type ' + t.spelling if t is not None else 'its ellipsis') + ',')

    def pointed_pointer(self, a):
        """The objects a pointer or reference to a pointer points at (Sprite**, &m_sprite), under
        any cast."""
        s = self.strip(a)
        c = (s if s is not None else a).type.get_canonical()
        if c.kind in (T.POINTER, T.LVALUEREFERENCE, T.RVALUEREFERENCE):
            return self.pointer_records(c.get_pointee())
        return set()

    def shares_type(self, t):
        c = t.get_canonical()
        if c.kind in (T.LVALUEREFERENCE, T.RVALUEREFERENCE):
            c = c.get_pointee().get_canonical()
        d = c.get_declaration()
        return d.kind != K.NO_DECL_FOUND and d.spelling in ('shared_ptr', '__shared_ptr') and \
            _qualified(d).startswith('std::')

    def starts_thread(self, call):
        """A std::thread (or jthread) made: it keeps what it is handed for its function."""
        r = call.referenced
        if r is None or r.kind not in (K.CONSTRUCTOR, K.FUNCTION_TEMPLATE):
            return None
        owner = r.semantic_parent
        if owner is not None and _qualified(owner) in ('std::thread', 'std::jthread'):
            return owner
        return None

    def share_made(self, call):
        """A std::shared_ptr made, or reset, on a pointer handed with more: a deleter of its own
        (or an allocator, or an owner it shares with)."""
        r = call.referenced
        if r is None or not (r.kind == K.CONSTRUCTOR or r.spelling == 'reset'):
            return False
        owner = r.semantic_parent
        return owner is not None and owner.spelling in ('shared_ptr', '__shared_ptr') and \
            _qualified(owner).startswith('std::')

    def holds_records(self, t):
        """A container whose elements are records of the tree: an emplace makes one of what it is
        handed, and its fields keep that."""
        c = t.get_canonical()
        for i in range(max(c.get_num_template_arguments(), 0)):
            a = c.get_template_argument_type(i).get_canonical()
            if a.kind == T.RECORD and not _qualified(a.get_declaration()).startswith('std::'):
                return True
        return False

    # --- kind reads

    def script_operand(self, e):
        """The records an expression's object is (a pointer, reference or object of one)."""
        if e is None:
            return set()
        t = e.type.get_canonical()
        if t.kind in (T.POINTER, T.LVALUEREFERENCE, T.RVALUEREFERENCE):
            t = t.get_pointee().get_canonical()
        if t.kind == T.RECORD:
            d = t.get_declaration()
            if d.kind != K.NO_DECL_FOUND:
                n = t.get_num_template_arguments()
                if _qualified(d).startswith('std::') and d.spelling in ('shared_ptr', 'unique_ptr', 'weak_ptr') \
                        and n > 0:
                    return self.script_operand_type(t.get_template_argument_type(0))
                self.note_class(d)
                return {d.canonical.get_usr()}
        return set()

    def script_operand_type(self, t):
        t = t.get_canonical()
        if t.kind == T.RECORD:
            d = t.get_declaration()
            self.note_class(d)
            return {d.canonical.get_usr()}
        return set()

    def kind_read(self, n, watched, info):
        k = n.kind
        what, operand, question = None, None, None
        if k == K.CXX_DYNAMIC_CAST_EXPR:
            kids = [x for x in n.get_children() if x.kind.is_expression()]
            what, operand = 'dynamic_cast', kids[-1] if kids else None
            question = self.cast_target(n.type)
        elif k == K.CXX_TYPEID_EXPR:
            kids = [x for x in n.get_children() if x.kind.is_expression()]
            what, operand = 'typeid', kids[-1] if kids else None
        elif k == K.CALL_EXPR and n.referenced is not None:
            r = n.referenced
            if r.spelling in ('dynamic_pointer_cast',) and _qualified(r).startswith('std::'):
                args = list(n.get_arguments())
                what, operand = 'std::dynamic_pointer_cast', args[0] if args else None
                t = n.type.get_canonical()
                question = self.cast_target(t.get_template_argument_type(0)) if \
                    t.get_num_template_arguments() > 0 else None
            elif r.kind == K.CXX_METHOD and _answers_value(r.result_type) and not r.spelling.startswith('operator') \
                    and (r.is_const_method() or not list(n.get_arguments())):
                # A question whose answer is compared, switched on or tested reads the object's
                # kind unless its declaration says it tells none; one without parameters read
                # otherwise is one when the classes' answers say so (check_kind_tests).
                kids = list(n.get_children())
                callee = self.strip(kids[0]) if kids else None
                if callee is not None and callee.kind == K.MEMBER_REF_EXPR:
                    base = list(callee.get_children())
                    what, operand = r.spelling + '()', base[0] if base else None
                    question = (_template_of(r) or r).canonical.get_usr()
                    if operand is None:
                        # A question asked of the object itself (implicit this): its own kind.
                        return None
        elif k == K.MEMBER_REF_EXPR and n.referenced is not None and n.referenced.kind == K.FIELD_DECL and \
                (n.hash in self.tested or n.hash in self.refused_by) and _answers_value(n.referenced.type):
            # A field of an object compared, switched on or tested.
            base = list(n.get_children())
            if base:
                what, operand = n.spelling, base[0]
                question = 'field:' + n.referenced.get_usr()
        if what is None or operand is None:
            return None
        inner = self.strip(operand)
        # A read of what the holder's own member holds (this->m_image): it tested it when it took it.
        member = False
        if inner is not None and inner.kind == K.UNARY_OPERATOR:
            ik = list(inner.get_children())
            inner = self.strip(ik[0]) if ik else None
        if inner is not None and inner.kind == K.MEMBER_REF_EXPR and inner.referenced is not None and \
                inner.referenced.kind == K.FIELD_DECL:
            # A field of a record of the tree is a holder, which took its object through its own
            # test; a library's record (std::pair) holds nothing of the tree's rule.
            member = self.ours(inner.referenced.semantic_parent)
        objects = self.script_operand(operand)
        if not objects:
            # A template's read of what its parameter points at, of a type only a call decides:
            # its calls say which objects it is handed (template_args).
            for y in operand.walk_preorder():
                if y.kind == K.DECL_REF_EXPR and y.referenced is not None and \
                        y.referenced.get_usr() in self.params:
                    f, line = self.where(n)
                    self.facts['parameter_reads'].append({
                        'file': f, 'line': line, 'function': info['usr'], 'what': what, 'heard': watched > 0,
                        'index': self.params.index(y.referenced.get_usr()), 'question': question})
                    break
            return None
        f, line = self.where(n)
        fact = {'file': f, 'line': line, 'function': info['usr'], 'what': what, 'objects': sorted(objects),
                'heard': watched > 0, 'member': member, 'question': question}
        if question is not None and not question.startswith('cast:'):
            declared = n.referenced
            fact['declared'] = list(self.where(declared.canonical if declared.kind != K.FIELD_DECL else declared))
            owner = declared.semantic_parent
            fact['name'] = '%s::%s' % (owner.spelling if owner is not None else '', declared.spelling)
            # Whether a test that decides a refusal reads its answer (through the local it
            # initialises: decided once the function is read).
            fact['tested'] = n.hash in self.refused_by or (declared.kind == K.FIELD_DECL and n.hash in self.tested)
            fact['asks'] = declared.kind == K.FIELD_DECL or declared.is_const_method() or \
                _answers_enumerator(declared)
            fact['not_kind'] = self.not_a_kind(declared)
        return fact

    def not_a_kind(self, declared):
        """Where the member's declaration (or that of a method it overrides) says it tells no kind
        ("not a kind question: why", on its lines or the comment line just above): [file, line]."""
        todo, seen = [declared.canonical], set()
        while todo:
            d = todo.pop()
            usr = d.get_usr()
            if usr in seen:
                continue
            seen.add(usr)
            for c in (d, d.canonical):
                line = self.annotation(c, _NOT_KIND) if self.rel(c) else None
                if line is not None:
                    return [self.rel(c), line]
            if d.kind == K.CXX_METHOD:
                todo += _overridden_cursors(d)
        return None

    def annotation(self, c, pattern):
        """The line of a declaration's comment that matches pattern: on its lines or just above."""
        f = c.location.file
        if f is None:
            return None
        lines = self.lines(f.name)
        first, last = c.extent.start.line, c.extent.end.line
        if c.kind in (K.CXX_METHOD, K.FUNCTION_DECL, K.FUNCTION_TEMPLATE) and c.is_definition():
            # A definition's body is no part of what its head says.
            last = first
            for t in c.get_children():
                if t.kind == K.COMPOUND_STMT:
                    last = t.extent.start.line
                    break
            last = max(last, c.location.line)
        if 1 < first <= len(lines) + 1 and lines[first - 2].lstrip().startswith('//') and \
                pattern.search(lines[first - 2]):
            return first - 1
        for n in range(first, last + 1):
            if 0 < n <= len(lines) and pattern.search(lines[n - 1]):
                return n
        return None

    def lines(self, name):
        lines = self._lines.get(name)
        if lines is None:
            try:
                lines = open(name, encoding='utf-8', errors='replace').read().split('\n')
            except OSError:
                lines = []
            self._lines[name] = lines
        return lines

    def cast_target(self, t):
        """A cast asks whether the object is of the class it casts to: 'cast:' and its usr."""
        c = t.get_canonical()
        if c.kind in (T.POINTER, T.LVALUEREFERENCE, T.RVALUEREFERENCE):
            c = c.get_pointee().get_canonical()
        d = c.get_declaration()
        if c.kind != T.RECORD or d.kind == K.NO_DECL_FOUND:
            return None
        self.note_if_ours(d)
        return 'cast:' + d.canonical.get_usr()

    def note_tested(self, n):
        """What a switch switches on and the side of an == or != whose other side is a constant: a
        field read there tells the object apart by it. And what a test that decides a refusal
        reads (the condition of an if whose branch refuses, of a switch whose default does, of a
        conditional answered with nothing on one side): a question or field read there, through
        a negation, a comparison or a logical operator, or a local it reads, tells the kind."""
        k = n.kind
        tested, refusing = [], None
        if k == K.SWITCH_STMT:
            kids = [x for x in n.get_children() if x.kind.is_expression() or x.kind == K.DECL_STMT]
            tested = kids[:1]
            if any(self.refuses(b, True) for y in n.walk_preorder() if y.kind == K.DEFAULT_STMT
                   for b in y.get_children()):
                refusing = tested[0] if tested else None
        elif k == K.BINARY_OPERATOR:
            kids = list(n.get_children())
            if len(kids) == 2 and any(self.constant(x) is not None for x in kids) and \
                    self.operator_between(n, kids[0]) in ('==', '!='):
                tested = [x for x in kids if self.constant(x) is None]
        elif k == K.IF_STMT:
            kids = list(n.get_children())
            exprs = [x for x in kids if x.kind.is_expression()]
            if exprs:
                branches = kids[kids.index(exprs[0]) + 1:]
                if any(self.refuses(b, True, bare=True) for b in branches[:2]):
                    refusing = exprs[0]
        elif k == K.CONDITIONAL_OPERATOR:
            kids = list(n.get_children())
            if len(kids) == 3 and any(self.nothing(b) for b in kids[1:]):
                refusing = kids[0]
        for x in tested:
            x = self.strip(x)
            if x is not None:
                self.tested.add(x.hash)
        if refusing is not None:
            self.mark_refusing(refusing)

    def mark_refusing(self, cond):
        todo = [cond]
        while todo:
            x = self.strip(todo.pop())
            if x is None:
                continue
            self.refused_by.add(x.hash)
            if x.kind in (K.UNARY_OPERATOR, K.BINARY_OPERATOR):
                todo += list(x.get_children())
            elif x.kind == K.DECL_REF_EXPR and x.referenced is not None:
                self.refused_locals.add(x.referenced.get_usr())

    def constant(self, e):
        """The constant an expression is (a literal's spelling, an enumerator's or a constant's
        name), or None."""
        v = self.strip(e)
        if v is not None and v.kind == K.UNARY_OPERATOR:
            inner = list(v.get_children())
            v = self.strip(inner[0]) if inner else None
        if v is None:
            return None
        if v.kind in (K.INTEGER_LITERAL, K.CXX_BOOL_LITERAL_EXPR, K.CHARACTER_LITERAL):
            return ' '.join(t.spelling for t in v.get_tokens())
        if v.kind == K.DECL_REF_EXPR and v.referenced is not None and (
                v.referenced.kind == K.ENUM_CONSTANT_DECL or (
                    v.referenced.kind == K.VAR_DECL and v.referenced.type.is_const_qualified())):
            return v.referenced.get_usr()
        return None

    def constant_answer(self, fn):
        """The constant every answer of the function is, or None."""
        answers = set()
        for x in fn.walk_preorder():
            if x.kind == K.RETURN_STMT:
                v = list(x.get_children())
                c = self.constant(v[0]) if v else None
                if c is None:
                    return None
                answers.add(c)
        return answers.pop() if len(answers) == 1 else None

    def asked(self, fn):
        """The questions (methods without parameters) whose answers the function's answer is made
        of (return m_part ? m_part->TypeCode() : 0; return font->Kind() == kFontAntialias;): an
        adapter's."""
        found = set()
        for x in fn.walk_preorder():
            if x.kind == K.RETURN_STMT:
                for y in x.walk_preorder():
                    if y.kind == K.CALL_EXPR and y.referenced is not None and \
                            y.referenced.kind == K.CXX_METHOD and not list(y.get_arguments()):
                        found.add((_template_of(y.referenced) or y.referenced).canonical.get_usr())
        return sorted(found)

    def refuses(self, stmt, numbers=False, bare=False):
        """A statement that answers nothing: a return of a null pointer or false (alone or first
        in a block); with numbers, of a constant number too (a handler's refusal code), since a
        switch's default over every other kind refuses them, where a case picks a way."""
        if stmt is None:
            return False
        if stmt.kind == K.COMPOUND_STMT:
            kids = list(stmt.get_children())
            return bool(kids) and self.refuses(kids[0], numbers, bare)
        if stmt.kind != K.RETURN_STMT:
            return False
        kids = list(stmt.get_children())
        if bare and not kids:
            return True
        if numbers and kids:
            v = self.strip(kids[0])
            if v is not None and v.kind == K.UNARY_OPERATOR:
                inner = list(v.get_children())
                v = self.strip(inner[0]) if inner else None
            if v is not None and v.kind == K.INTEGER_LITERAL:
                return True
        return bool(kids) and self.nothing(kids[0])

    def nothing(self, value):
        """A null pointer or false."""
        v = self.strip(value)
        if v is None:
            return False
        if v.kind in (K.CXX_NULL_PTR_LITERAL_EXPR, K.GNU_NULL_EXPR):
            return True
        if v.kind == K.CXX_BOOL_LITERAL_EXPR:
            return [t.spelling for t in v.get_tokens()][:1] == ['false']
        return False

    def taken_in(self, cond):
        """The taken kind look-up a condition reads the answer of: itself, or a local given it."""
        for y in cond.walk_preorder():
            if y.kind == K.CALL_EXPR and self.watched_call(y) == 'taken':
                return y
            if y.kind == K.DECL_REF_EXPR and y.referenced is not None and \
                    y.referenced.get_usr() in self.taken_locals:
                return self.taken_locals[y.referenced.get_usr()]
        return None

    def negates(self, cond):
        """A condition that holds when the taken answer it reads is not there or not the constant
        it names (!image, image == nullptr, kind != k): its branch is the way of a kind refused.
        A kind that is a number compared with 0 names a kind."""
        c = self.strip(cond)
        if c is None or self.taken_in(c) is None:
            return False
        if c.kind == K.UNARY_OPERATOR:
            kids = list(c.get_children())
            return [t.spelling for t in c.get_tokens()][:1] == ['!'] and bool(kids) and \
                kids[0].type.get_canonical().kind in (T.POINTER, T.BOOL)
        if c.kind == K.BINARY_OPERATOR:
            kids = list(c.get_children())
            if len(kids) != 2:
                return False
            op = self.operator_between(c, kids[0])
            if op in ('&&', '||'):
                return any(self.negates(x) for x in kids)
            if op == '!=':
                return True
            if op == '==':
                return any(self.nothing(x) or (self.zero(x) and y.type.get_canonical().kind == T.POINTER)
                           for x, y in (kids, kids[::-1]))
        return False

    def zero(self, value):
        v = self.strip(value)
        return v is not None and v.kind == K.INTEGER_LITERAL and \
            [t.spelling for t in v.get_tokens()][:1] in (['0'], ['0u'], ['0U'])

    def taken(self, stmt, info):
        """A taken look-up's answer that decides a refusal (read directly or through a local it
        was given): the condition of a switch whose default answers nothing or a number, of an if
        whose branch answers nothing, or a number where the condition holds for a kind not there
        or not the one named, or of a conditional the function answers whose other value is
        nothing."""
        kids = list(stmt.get_children())
        if not kids:
            return
        cond = kids[0]
        if stmt.kind == K.IF_STMT:
            exprs = [x for x in kids if x.kind.is_expression()]
            cond = exprs[0] if exprs else kids[0]
            branches = kids[kids.index(cond) + 1:]
        else:
            branches = kids[1:3]
        call = self.taken_in(cond)
        if call is None:
            return
        refusing = False
        if stmt.kind == K.IF_STMT:
            refusing = any(self.refuses(b) for b in branches[:2]) or (
                bool(branches) and self.negates(cond) and self.refuses(branches[0], True))
        elif stmt.kind == K.CONDITIONAL_OPERATOR:
            refusing = any(self.nothing(b) for b in branches)
        else:
            for y in stmt.walk_preorder():
                if y.kind == K.DEFAULT_STMT:
                    refusing = refusing or any(self.refuses(b, True) for b in y.get_children())
        if refusing and self.annotation_at(stmt, _NOT_REFUSAL) is None and \
                self.annotation_at(call, _NOT_REFUSAL) is None:
            f, line = self.where(call)
            self.facts['refusals'].append({'file': f, 'line': line, 'function': info['usr']})

    def annotation_at(self, stmt, pattern):
        """The line of a statement's comment (on its first line or the comment line just above)
        that matches pattern."""
        start = stmt.extent.start
        if start.file is None or self.rel_file(start.file) is None:
            return None
        lines = self.lines(start.file.name)
        first = start.line
        if 0 < first <= len(lines) and pattern.search(lines[first - 1]):
            return first
        if 1 < first <= len(lines) + 1 and lines[first - 2].lstrip().startswith('//') and \
                pattern.search(lines[first - 2]):
            return first - 1
        return None


def read(root, source, args):
    """The facts of one source, and the tree's files it read (the source and its includes)."""
    index = ci.Index.create()
    try:
        tu = index.parse(source, args=args, options=ci.TranslationUnit.PARSE_NONE)
    except ci.TranslationUnitLoadError as e:
        rel = os.path.relpath(source, root)
        return {'errors': ['%s:0 clang could not read it (%s)' % (rel, e)]}, [source]
    reader = Reader(root, tu)
    facts = reader.read()
    facts['name_bytes'] = name_bytes.places(root, tu)
    for inc in tu.get_includes():
        reader.rel_file(inc.include) and reader.inputs.add(os.path.realpath(inc.include.name))
    reader.inputs.add(os.path.realpath(source))
    for fn in facts['functions'].values():
        fn['calls'] = sorted(fn['calls'])
    return facts, sorted(reader.inputs)
