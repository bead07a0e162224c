"""Small readings of libclang cursors that the readers of the source checks share."""
import clang.cindex as ci


def operator_between(node, lhs):
    """The operator of a binary operator `node`: its first punctuation after its left side."""
    end = lhs.extent.end
    for t in node.get_tokens():
        loc = t.location
        if (loc.line, loc.column) >= (end.line, end.column) and t.kind == ci.TokenKind.PUNCTUATION:
            return t.spelling
    return None
