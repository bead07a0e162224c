"""The places where a source looks inside a name's bytes, for scripts/check_name_bytes: a byte
compared with or searched for a backslash, a byte's case folded, a copy cut at a byte count. Read
from the same parse as the other checks' facts (reader.py) and kept with them."""
import ast
import os
import re

import clang.cindex as ci

from source_checks.cursors import operator_between

K = ci.CursorKind
T = ci.TypeKind

FOLDS = {'toupper', 'tolower', '_toupper', '_tolower', '_stricmp', 'stricmp', '_strnicmp', 'strnicmp', '_strcmpi',
         'strcmpi', '_memicmp', 'memicmp', 'strcasecmp', 'strncasecmp', 'lstrcmpiA', 'lstrcmpi', '_stricoll',
         '_strlwr', '_strupr', 'strlwr', 'strupr', 'CharUpperA', 'CharUpperBuffA', 'CharLowerA', 'CharLowerBuffA',
         'CompareStringA', 'CompareStringW', 'CharUpperW', 'CharLowerW', 'CharUpperBuffW', 'CharLowerBuffW'}
SEARCHES = {'strchr', 'strrchr', 'memchr', 'strpbrk', 'strcspn', 'strspn', 'strtok', 'strstr', 'find', 'rfind',
            'find_first_of', 'find_last_of', 'find_first_not_of', 'find_last_not_of', 'replace', 'count', 'split'}
CUTS = {'strncpy', 'strncpy_s', 'strncat', 'strncat_s', 'lstrcpynA', 'lstrcpyn', '_mbsnbcpy', 'StringCchCopyA',
        'StringCbCopyA', 'StringCchCopyNA'}


def places(root, tu):
    """[[file, line, what]] of every look inside a name's bytes in the tree's files one source
    reads (the one place's own included)."""
    chars = {T.CHAR_S, T.SCHAR, T.UCHAR, T.CHAR_U}
    found = []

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

    def literal(e):
        """The text of a character or string literal, or None."""
        e = strip(e)
        if e is None or e.kind not in (K.CHARACTER_LITERAL, K.STRING_LITERAL):
            return None
        try:
            text = ''.join(t.spelling for t in e.get_tokens())
            return ast.literal_eval(re.sub(r'^(u8|u|U|L)', '', text))
        except (ValueError, SyntaxError):
            return None

    def is_byte(e):
        e = strip(e)
        return e is not None and e.type.get_canonical().kind in chars

    def conjuncts(e):
        e = strip(e)
        if e is not None and e.kind == K.BINARY_OPERATOR:
            kids = list(e.get_children())
            if len(kids) == 2 and operator_between(e, kids[0]) == '&&':
                return conjuncts(kids[0]) + conjuncts(kids[1])
        return [e]

    def text_end_test(e):
        """A byte of a text tested for its end: s[i], *p, s[i] != 0."""
        e = strip(e)
        if e is None:
            return False
        if e.kind == K.BINARY_OPERATOR:
            kids = list(e.get_children())
            if len(kids) == 2 and operator_between(e, kids[0]) == '!=':
                return any(text_end_test(a) and strip(b) is not None and
                           strip(b).kind in (K.INTEGER_LITERAL, K.CHARACTER_LITERAL) for a, b in (kids, kids[::-1]))
            return False
        return e.kind in (K.ARRAY_SUBSCRIPT_EXPR, K.UNARY_OPERATOR) and is_byte(e)

    def index_of(e):
        """The variable a text's byte is read at (s[n]: n), or None."""
        e = strip(e)
        if e is not None and e.kind == K.BINARY_OPERATOR:
            kids = list(e.get_children())
            return index_of(kids[0]) if kids else None
        if e is None or e.kind != K.ARRAY_SUBSCRIPT_EXPR or not is_byte(e):
            return None
        kids = list(e.get_children())
        i = strip(kids[1]) if len(kids) == 2 else None
        return i.referenced.get_usr() if i is not None and i.kind == K.DECL_REF_EXPR and i.referenced else None

    def counted(e, index):
        """n < bound (or bound > n) for the variable n."""
        e = strip(e)
        if e is None or e.kind != K.BINARY_OPERATOR:
            return False
        kids = list(e.get_children())
        if len(kids) != 2:
            return False
        op = operator_between(e, kids[0])
        side = kids[0] if op in ('<', '<=') else kids[1] if op in ('>', '>=') else None
        side = strip(side)
        return side is not None and side.kind == K.DECL_REF_EXPR and side.referenced is not None and \
            side.referenced.get_usr() == index

    def calls(n):
        return any(c.kind == K.CALL_EXPR for c in n.walk_preorder())

    def walk(n, where):
        k = n.kind
        if k == K.BINARY_OPERATOR:
            kids = list(n.get_children())
            if len(kids) == 2:
                op = operator_between(n, kids[0])
                for a, b in (kids, kids[::-1]):
                    if op in ('==', '!=') and literal(b) == '\\' and is_byte(a):
                        found.append(where + ['a byte compared with a backslash'])
                        break
                    if op in ('<', '<=', '>', '>=') and literal(b) in ('z', 'Z') and is_byte(a):
                        found.append(where + ["a byte's case tested by hand"])
                        break
        elif k == K.CASE_STMT:
            kids = list(n.get_children())
            if kids and literal(kids[0]) == '\\':
                found.append(where + ['a byte switched on a backslash'])
        elif k == K.CALL_EXPR and n.referenced is not None:
            name = n.referenced.spelling
            if name in FOLDS:
                found.append(where + ["a byte's case folded (%s)" % name])
            elif name in CUTS:
                found.append(where + ['a copy cut at a byte count (%s)' % name])
            elif name in SEARCHES and any(isinstance(literal(a), str) and '\\' in literal(a)
                                          for a in n.get_arguments()):
                found.append(where + ['a text searched for a backslash (%s)' % name])
        elif k in (K.WHILE_STMT, K.FOR_STMT, K.DO_STMT):
            # A walk that reads a text's bytes at an index it counts against a bound, with no call
            # that could step a character whole: from[n] && n < size.
            kids = [x for x in n.get_children() if x.kind.is_expression()]
            for cond in kids:
                parts = conjuncts(cond)
                indexes = {index_of(p) for p in parts if text_end_test(p)} - {None}
                if len(parts) > 1 and any(counted(p, i) for p in parts for i in indexes) and not calls(n):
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
