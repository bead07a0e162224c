"""The places where a source looks inside a name's bytes, for scripts/check_name_bytes: a byte
compared with or searched for a backslash, a byte's case folded, a copy cut at a byte count, and
the Shift-JIS lead-byte rule written out again. Read from the same parse as the other checks'
facts (reader.py) and kept with them.

A byte is a value of a character type, or a variable that was given one (a byte widened to int
first is still a byte); a backslash is '\\', its code (92, 0x5C) or a constant that holds it.
"""
import ast
import os
import re

import clang.cindex as ci

from source_checks.cursors import operator_between

K = ci.CursorKind
T = ci.TypeKind

FOLDS = {'toupper', 'tolower', '_toupper', '_tolower', '_stricmp', 'stricmp', '_strnicmp', 'strnicmp', '_strcmpi',
         'strcmpi', '_memicmp', 'memicmp', 'strcasecmp', 'strncasecmp', 'lstrcmpiA', 'lstrcmpi', '_stricoll',
         '_strlwr', '_strupr', 'strlwr', 'strupr', '_mbsicmp', '_mbsnbicmp', '_mbsupr', '_mbslwr', 'CharUpperA',
         'CharUpperBuffA', 'CharLowerA', 'CharLowerBuffA', 'CompareStringA', 'CompareStringW', 'CharUpperW',
         'CharLowerW', 'CharUpperBuffW', 'CharLowerBuffW'}
SEARCHES = {'strchr', 'strrchr', 'memchr', 'strpbrk', 'strcspn', 'strspn', 'strtok', 'strstr', 'find', 'rfind',
            'find_first_of', 'find_last_of', 'find_first_not_of', 'find_last_not_of', 'replace', 'count', 'split',
            'memrchr', 'search'}
CUTS = {'strncpy', 'strncpy_s', 'strncat', 'strncat_s', 'lstrcpynA', 'lstrcpyn', '_mbsnbcpy', 'StringCchCopyA',
        'StringCbCopyA', 'StringCchCopyNA'}
# A std::string cut at a count it is given: a name cut at a byte count.
STRING_CUTS = {'substr', 'resize', 'erase'}
# Formats that put a text into a buffer of a size, cutting what does not fit at a byte.
FORMATS = {'snprintf', '_snprintf', 'vsnprintf', '_vsnprintf', 'sprintf_s', '_snprintf_s', 'wnsprintfA',
           'StringCchPrintfA', 'StringCbPrintfA'}
# Calls a byte walk may make that step no character: the reads of the text itself.
READS = {'operator[]', 'size', 'length', 'c_str', 'data', 'operator*', 'operator++', 'operator!=', 'operator==',
         'at', 'begin', 'end', 'empty'}
CHARS = {T.CHAR_S, T.SCHAR, T.UCHAR, T.CHAR_U}
BACKSLASH = 0x5C
LETTER_ENDS = {ord('z'), ord('Z')}
CASE_BITS = {0x20, 0xDF, ~0x20}
LEAD_BYTE_ENDS = {0x81, 0x9F, 0xE0, 0xFC, 0xEF}


def places(root, tu):
    """[[file, line, what]] of every look inside a name's bytes in the tree's files one source
    reads (the one place's own included)."""
    found = []
    byte_vars = set()

    def rel(cursor):
        f = cursor.location.file
        if f is None:
            return None
        r = os.path.relpath(os.path.realpath(f.name), root)
        return None if r.startswith('..') or r.split('/')[0] in ('tests', 'build') else r

    def strip(e):
        while e is not None and e.kind in (K.UNEXPOSED_EXPR, K.PAREN_EXPR, K.CSTYLE_CAST_EXPR,
                                           K.CXX_STATIC_CAST_EXPR, K.CXX_FUNCTIONAL_CAST_EXPR):
            kids = [x for x in e.get_children() if x.kind.is_expression()]
            if len(kids) != 1:
                break
            e = kids[0]
        return e

    def tokens(e):
        return ''.join(t.spelling for t in e.get_tokens())

    def value(e, depth=0):
        """The value of a character, string or integer literal, or of a constant a name refers
        to (a const variable's initialiser, an enumerator); None for anything else."""
        e = strip(e)
        if e is None or depth > 4:
            return None
        if e.kind in (K.CHARACTER_LITERAL, K.STRING_LITERAL):
            try:
                v = ast.literal_eval(re.sub(r'^(u8|u|U|L)', '', tokens(e)))
            except (ValueError, SyntaxError):
                return None
            return ord(v) if e.kind == K.CHARACTER_LITERAL and isinstance(v, str) and len(v) == 1 else v
        if e.kind == K.INTEGER_LITERAL:
            try:
                return int(re.sub(r'[uUlL]+$', '', tokens(e)), 0)
            except ValueError:
                text = re.sub(r'[uUlL]+$', '', tokens(e))
                return int(text, 8) if re.fullmatch(r'0[0-7]+', text) else None
        if e.kind == K.UNARY_OPERATOR:
            kids = list(e.get_children())
            t = [x.spelling for x in e.get_tokens()]
            if len(kids) == 1 and t and t[0] in ('~', '-'):
                v = value(kids[0], depth + 1)
                if isinstance(v, int):
                    return ~v if t[0] == '~' else -v
            return None
        if e.kind == K.DECL_REF_EXPR and e.referenced is not None:
            d = e.referenced
            if d.kind == K.ENUM_CONSTANT_DECL:
                return d.enum_value
            if d.kind == K.VAR_DECL and d.type.is_const_qualified():
                inits = [x for x in d.get_children() if x.kind.is_expression()]
                return value(inits[-1], depth + 1) if inits else None
        return None

    def is_backslash(e):
        v = value(e)
        return v == BACKSLASH or v == '\\'

    def holds_backslash(e):
        v = value(e)
        return v == BACKSLASH or (isinstance(v, str) and '\\' in v)

    def usr(e):
        e = strip(e)
        return e.referenced.get_usr() if e is not None and e.kind == K.DECL_REF_EXPR and e.referenced else None

    def is_byte(e):
        e = strip(e)
        if e is None:
            return False
        if e.type.get_canonical().kind in CHARS:
            return True
        return usr(e) in byte_vars

    def conjuncts(e):
        e = strip(e)
        if e is not None and e.kind == K.BINARY_OPERATOR:
            kids = list(e.get_children())
            if len(kids) == 2 and operator_between(e, kids[0]) == '&&':
                return conjuncts(kids[0]) + conjuncts(kids[1])
        return [e]

    def text_read(e):
        """The variable a text's byte is read at: s[n] gives n, a string's s[n] gives n, *p gives
        p; None for anything else. A text is plain char: bytes kept as data (a bitmap's, a
        record's flags) are unsigned."""
        e = strip(e)
        if e is None or e.type.get_canonical().kind not in (T.CHAR_S, T.SCHAR):
            return None
        if e.kind == K.ARRAY_SUBSCRIPT_EXPR:
            kids = list(e.get_children())
            return usr(kids[1]) if len(kids) == 2 else None
        if e.kind == K.CALL_EXPR and e.spelling == 'operator[]':
            kids = [x for x in e.get_children() if x.kind.is_expression()]
            return usr(kids[-1]) if len(kids) >= 2 else None
        if e.kind == K.UNARY_OPERATOR:
            t = [x.spelling for x in e.get_tokens()]
            kids = list(e.get_children())
            if t and t[0] == '*' and len(kids) == 1:
                return usr(kids[0])
        return None

    def reads_in(n):
        out = set()
        for x in n.walk_preorder():
            v = text_read(x)
            if v is not None:
                out.add(v)
        return out

    def end_test(e, index):
        """s[n], *p, s[n] != 0 or s[n] == 0 for the walk's index."""
        e = strip(e)
        if e is None:
            return False
        if text_read(e) == index:
            return True
        if e.kind == K.BINARY_OPERATOR:
            kids = list(e.get_children())
            if len(kids) == 2 and operator_between(e, kids[0]) in ('!=', '=='):
                return any(text_read(a) == index and value(b) == 0 for a, b in (kids, kids[::-1]))
        return False

    def end_tested(n, index):
        """The loop tests a byte read at `index` for the text's end, in its condition or in the
        condition of an `if` of its body."""
        conditions = [x for x in n.get_children() if x.kind.is_expression()]
        conditions += [next((c for c in x.get_children() if c.kind.is_expression()), None)
                       for x in n.walk_preorder() if x.kind == K.IF_STMT]
        return any(end_test(p, index) for cond in conditions if cond is not None for p in conjuncts(cond))

    def size_of_text(e):
        """s.size() or s.length(): a string's own end."""
        e = strip(e)
        return e is not None and e.kind == K.CALL_EXPR and e.spelling in ('size', 'length')

    def string_ended(n, index):
        """The loop compares the walk's index with a string's own size: n < s.size()."""
        for x in n.walk_preorder():
            if x.kind == K.BINARY_OPERATOR:
                kids = list(x.get_children())
                if len(kids) == 2 and any(usr(a) == index and size_of_text(b) for a, b in (kids, kids[::-1])):
                    return True
        return False

    def bound_tests(n, index):
        """The comparisons of the walk's index with a bound other than the text's own end."""
        out = []
        for x in n.walk_preorder():
            if x.kind != K.BINARY_OPERATOR:
                continue
            kids = list(x.get_children())
            if len(kids) != 2 or operator_between(x, kids[0]) not in ('<', '<=', '>', '>=', '==', '!='):
                continue
            for a, b in (kids, kids[::-1]):
                if usr(a) == index and not size_of_text(b) and text_read(b) is None and value(b) != 0:
                    out.append(x)
                    break
        return out

    def steps_elsewhere(n):
        """The loop calls something besides reading the text: a call may step a character whole."""
        for x in n.walk_preorder():
            if x.kind == K.CALL_EXPR and x.spelling not in READS and x.referenced is not None and \
                    x.referenced.kind != K.CONSTRUCTOR:
                return True
        return False

    def lead_byte_test(n):
        """c >= 0x81 && c <= 0x9F (or 0xE0 .. 0xFC): the lead-byte rule itself."""
        seen = set()
        for p in conjuncts(n):
            p = strip(p)
            if p is None or p.kind != K.BINARY_OPERATOR:
                return False
            kids = list(p.get_children())
            if len(kids) != 2 or operator_between(p, kids[0]) not in ('<', '<=', '>', '>='):
                return False
            for a, b in (kids, kids[::-1]):
                if is_byte(a) and value(b) in LEAD_BYTE_ENDS:
                    seen.add(value(b))
        return len(seen) >= 2 and (0x81 in seen or 0xE0 in seen)

    def text_pointer(e, pointer_only=False):
        """A text: a pointer to, or an array of, plain char (bytes kept as data are unsigned)."""
        e = strip(e)
        if e is None:
            return False
        t = e.type.get_canonical()
        inner = t.get_pointee() if t.kind == T.POINTER else t.element_type if t.kind in (
            T.CONSTANTARRAY, T.INCOMPLETEARRAY) and not pointer_only else None
        return inner is not None and inner.get_canonical().kind in (T.CHAR_S, T.SCHAR)

    def format_of(n):
        args = list(n.get_arguments())
        for a in args:
            v = value(a)
            if isinstance(v, str) and re.search(r'%[-0-9.]*s', v):
                return True
        return False

    def walk(n, where):
        k = n.kind
        if k == K.VAR_DECL:
            inits = [x for x in n.get_children() if x.kind.is_expression()]
            if inits and n.type.get_canonical().kind in (T.INT, T.UINT, T.SHORT, T.USHORT, T.LONG, T.ULONG) \
                    and strip(inits[-1]) is not None and strip(inits[-1]).type.get_canonical().kind in CHARS:
                byte_vars.add(n.get_usr())
        elif k == K.BINARY_OPERATOR:
            kids = list(n.get_children())
            if len(kids) == 2:
                op = operator_between(n, kids[0])
                for a, b in (kids, kids[::-1]):
                    if op in ('==', '!=') and is_backslash(b) and is_byte(a):
                        found.append(where + ['a byte compared with a backslash'])
                        break
                    if op in ('<', '<=', '>', '>=') and value(b) in LETTER_ENDS and is_byte(a):
                        found.append(where + ["a byte's case tested by hand"])
                        break
                    if op in ('&', '|', '^', '&=', '|=', '^=') and value(b) in CASE_BITS and is_byte(a):
                        found.append(where + ["a byte's case folded by its bit"])
                        break
                if op == '&&' and lead_byte_test(n):
                    found.append(where + ['the lead-byte rule written again (call IsShiftJisLeadByte)'])
        elif k == K.COMPOUND_ASSIGNMENT_OPERATOR:
            kids = list(n.get_children())
            if len(kids) == 2 and value(kids[1]) in CASE_BITS and is_byte(kids[0]):
                found.append(where + ["a byte's case folded by its bit"])
        elif k == K.CASE_STMT:
            kids = list(n.get_children())
            if kids and is_backslash(kids[0]):
                found.append(where + ['a byte switched on a backslash'])
        elif k == K.DECL_REF_EXPR and n.referenced is not None and n.referenced.spelling in FOLDS and \
                n.referenced.kind == K.FUNCTION_DECL:
            found.append(where + ["a byte's case folded (%s)" % n.referenced.spelling])
        elif k == K.CALL_EXPR and n.referenced is not None:
            name = n.referenced.spelling
            args = list(n.get_arguments())
            if name in CUTS:
                found.append(where + ['a copy cut at a byte count (%s)' % name])
            elif name in SEARCHES and any(holds_backslash(a) for a in args):
                found.append(where + ['a text searched for a backslash (%s)' % name])
            elif name in STRING_CUTS and n.referenced.kind == K.CXX_METHOD and \
                    'basic_string' in (n.referenced.semantic_parent.spelling or '') and \
                    any(isinstance(value(a), int) and value(a) > 0 for a in args[-1:]):
                found.append(where + ['a text cut at a byte count (%s)' % name])
            elif name in ('memcpy', 'memmove', 'CopyMemory', 'RtlCopyMemory') and len(args) == 3 and \
                    text_pointer(args[0]) and text_pointer(args[1], pointer_only=True) and \
                    (isinstance(value(args[2]), int) or strip(args[2]).kind == K.CXX_UNARY_EXPR):
                # A field copied into a field is copied whole; a text reached through a pointer and
                # copied at a fixed count is cut there.
                found.append(where + ['a text copied into a field at a byte count (%s)' % name])
            elif name in FORMATS and format_of(n):
                found.append(where + ['a text put into a buffer through a format, cut at a byte count (%s)' % name])
        elif k in (K.WHILE_STMT, K.FOR_STMT, K.DO_STMT):
            # A walk that reads a text's bytes at an index it also counts against a bound, with no
            # call that could step a character whole: from[n] && n < size, a bound tested in the
            # body, a string's bytes to a count, a pointer to an end.
            if not steps_elsewhere(n):
                for index in reads_in(n):
                    if (end_tested(n, index) or string_ended(n, index)) and bound_tests(n, index):
                        found.append(where + ['a text walked byte by byte to a count (a cut at a byte count)'])
                        break

    def visit(n):
        r = rel(n)
        if r is None:
            return
        walk(n, [r, n.location.line])
        for c in n.get_children():
            visit(c)

    for top in tu.cursor.get_children():
        visit(top)
    return [list(f) for f in sorted(set(map(tuple, found)))]
