#!/usr/bin/env python3
"""Compiles a program's own C++ file with its routines on the shadow stack.

The build runs it in front of the compiler for the programs' own files
(cmake/routine_frames.cmake), as

    routine_frames.py --root ROOT --routines-from FILE... -- COMPILER ARGS...

It writes beside the object a copy of the source that the compiler reads in
its place, every line where it was: at the top a table of the routines the
file defines at namespace scope, each with its name, its file relative to
ROOT and its line; at the opening brace of each routine's body its entry
onto the shadow stack (platform/routine_stack.h), and its leaving at each
of its returns and at its closing brace; and around each call of one of
the program's routines (any defined in the files of --routines-from) the
line of that call, stored in the caller's frame. A routine that calls no
function but getpixel, the one service that writes no trace line, is never
on the stack when the program makes a call or waits, so neither the trace
nor a view could see it there: it is left as it is, and so are its calls,
which the fills make for every pixel they scan. A `#line` directive names
the original file, so the compiler's messages, the services' call sites
and the debugger see the source as written. A file that defines no routine
is compiled as it is.

The compiler that the page is built with instruments every function of a
file, those of the standard library's headers too, and passes each one
the caller's address, which the page can only find from a JavaScript stack
trace, so this is done on the source instead, the same for both builds. A
routine leaves at its returns rather than by a destructor in its body,
since the page's exceptions would then route every call the body makes
through JavaScript, to run that destructor should the call throw: a
routine left by an exception (the end of the run) stays on the stack,
where the run ended.
"""
import os
import re
import subprocess
import sys

# A token of C++, or what the rewriting passes over whole: comments,
# literals and preprocessor lines.
TOKEN = re.compile(
    r"""
    (?P<space>[ \t\r\n\f\v]+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<directive>(?<![^\n])[ \t]*\#(?:\\\n|[^\n])*)
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delimiter>[^()\\ ]{0,16})\()
  | (?P<string>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
  | (?P<char>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])*')
  | (?P<number>\.?\d(?:[eEpP][+-]|'(?=\w)|[\w.])*)
  | (?P<name>[A-Za-z_]\w*)
  | (?P<punct>::|->|.)
    """,
    re.VERBOSE | re.DOTALL,
)

# The service a routine may call and still be a leaf: it writes no trace line.
UNTRACED_CALLS = {"getpixel"}
# Words that stand before a parenthesis without naming a routine.
KEYWORDS = {
    "if", "for", "while", "switch", "catch", "return", "sizeof", "alignof", "decltype", "noexcept",
    "static_assert", "alignas", "typeid", "throw", "co_return", "co_yield", "co_await", "requires",
    "static_cast", "const_cast", "reinterpret_cast", "dynamic_cast", "operator", "new", "delete",
}
# Words after a routine's parameter list and before its body.
QUALIFIERS = {"const", "noexcept", "override", "final", "volatile", "&", "&&"}
# Words that make the braces after them a type's body, not a routine's.
TYPE_WORDS = {"struct", "class", "union", "enum"}
# Words before which a name and a parenthesis are a call, not a declaration.
STATEMENT_WORDS = {"return", "else", "do", "case", "throw", "co_return", "co_yield", "co_await"}


class Token:
    def __init__(self, kind, text, start, end, line):
        self.kind, self.text, self.start, self.end, self.line = kind, text, start, end, line


def tokens_of(text):
    """The tokens of `text` that matter to the rewriting, with their places."""
    tokens = []
    position, line = 0, 1
    while position < len(text):
        match = TOKEN.match(text, position)
        kind = match.lastgroup if match.lastgroup != "delimiter" else "raw"
        end = match.end()
        if kind == "raw":
            end = text.find(")" + match.group("delimiter") + '"', end)
            end = len(text) if end < 0 else end + len(match.group("delimiter")) + 2
        if kind not in ("space", "comment", "directive"):
            tokens.append(Token(kind, text[position:end], position, end, line))
        line += text.count("\n", position, end)
        position = end
    return tokens


def matching(tokens, index, opening, closing, step):
    """The index of the bracket that matches the one at `index`, going by `step`."""
    depth = 0
    while 0 <= index < len(tokens):
        if tokens[index].text == opening:
            depth += 1
        elif tokens[index].text == closing:
            depth -= 1
            if depth == 0:
                return index
        index += step
    return None


def definition_at(tokens, brace):
    """For the `{` at `brace`, at namespace scope: the index of the name of the
    routine whose body it opens, or None when it opens something else."""
    index = brace - 1
    while index >= 0 and tokens[index].text in QUALIFIERS:
        index -= 1
    if index < 0 or tokens[index].text != ")":
        return None
    opening = matching(tokens, index, ")", "(", -1)
    if opening is None or opening == 0:
        return None
    name = tokens[opening - 1]
    if name.kind != "name" or name.text in KEYWORDS:
        return None
    # what comes before the name, back to the end of the statement before it
    before = opening - 2
    while before >= 0 and tokens[before].text not in (";", "{", "}"):
        word = tokens[before].text
        # a constructor's member initializers, a lambda, or a routine that
        # is evaluated where it is compiled, which no frame may be part of
        if word in ("=", ":", "constexpr", "consteval") or word in TYPE_WORDS:
            return None
        before -= 1
    return opening - 1


def routine_name(tokens, name):
    """The routine's name as written, with its qualification: "Matrix::Apply"."""
    parts = [tokens[name].text]
    while name >= 2 and tokens[name - 1].text == "::" and tokens[name - 2].kind == "name":
        name -= 2
        parts.insert(0, tokens[name].text)
    return "::".join(parts)


def definitions(tokens):
    """The routines defined at namespace scope: (name token, body's `{`, body's `}`)."""
    found = []
    index = 0
    # the braces open at namespace scope, each True for a namespace's
    while index < len(tokens):
        token = tokens[index]
        if token.text == "{":
            name = definition_at(tokens, index)
            if name is not None:
                end = matching(tokens, index, "{", "}", 1)
                if end is None:
                    break
                found.append((name, index, end))
                index = end + 1
                continue
            # a namespace's braces hold routines; any others (a type's, an
            # initializer's) are passed over whole
            before = tokens[index - 1].text if index > 0 else ""
            before2 = tokens[index - 2].text if index > 1 else ""
            if not (before == "namespace" or before2 == "namespace" or tokens[index - 1].kind == "string"):
                end = matching(tokens, index, "{", "}", 1)
                index = (end if end is not None else len(tokens)) + 1
                continue
        index += 1
    return found


def nested_bodies(tokens, first, last):
    """The braces between tokens `first` and `last` that open a body of their
    own, a lambda's or a local type's, whose returns are not the routine's:
    (opening, closing) pairs."""
    found = []
    index = first
    while index < last:
        text = tokens[index].text
        opening = None
        before = tokens[index - 1]
        # a lambda's introducer, not a subscript after a name, a call or a subscript
        if text == "[" and not (before.kind == "name" or before.text in (")", "]")):
            closing = matching(tokens, index, "[", "]", 1)
            opening = closing
            while opening is not None and opening < last and tokens[opening].text not in ("{", ";"):
                opening += 1
        elif text in TYPE_WORDS:
            opening = index
            while opening < last and tokens[opening].text not in ("{", ";"):
                opening += 1
        if opening is not None and opening < last and tokens[opening].text == "{":
            end = matching(tokens, opening, "{", "}", 1)
            if end is not None:
                found.append((opening, end))
                index = end
        index += 1
    return found


def returns(tokens, first, last):
    """The routine's own return statements between tokens `first` and `last`:
    (the `return`, the `;` that ends it)."""
    nested = nested_bodies(tokens, first, last)
    found = []
    for index in range(first, last):
        if tokens[index].text != "return" or any(opening < index < end for opening, end in nested):
            continue
        end, depth = index + 1, 0
        while end < last and not (depth == 0 and tokens[end].text == ";"):
            depth += tokens[end].text in ("(", "[", "{")
            depth -= tokens[end].text in (")", "]", "}")
            end += 1
        found.append((index, end))
    return found


def calls(tokens, first, last, names):
    """The calls of the program's routines between tokens `first` and `last`:
    (name token, closing parenthesis)."""
    found = []
    for index in range(first, last):
        token = tokens[index]
        if token.kind != "name" or token.text not in names or tokens[index + 1].text != "(":
            continue
        before = tokens[index - 1]
        # a member's call, a qualified name, or a declaration of a variable
        if before.text in (".", "->", "::", "~") or (before.kind == "name" and before.text not in STATEMENT_WORDS):
            continue
        closing = matching(tokens, index + 1, "(", ")", 1)
        if closing is not None and closing < last:
            found.append((index, closing))
    return found


def calls_anything(tokens, first, last):
    """Whether the tokens between `first` and `last` call a function that
    could be a service or a routine: an unqualified name, not a member's,
    before a parenthesis, getpixel apart."""
    for index in range(first, last):
        token = tokens[index]
        if token.kind != "name" or tokens[index + 1].text != "(" or token.text in KEYWORDS:
            continue
        if tokens[index - 1].text in (".", "->", "::") or token.text in UNTRACED_CALLS:
            continue
        return True
    return False


def routine_names(paths):
    """The names of the routines that the files at `paths` define and that
    go on the stack: those that call something."""
    names = set()
    for path in paths:
        with open(path, encoding="utf-8") as source:
            tokens = tokens_of(source.read())
        for name, body, end in definitions(tokens):
            if calls_anything(tokens, body + 1, end):
                names.add(tokens[name].text)
    return names


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def rewritten(text, path, root, names):
    """The source with its routines' frames and calls' lines, or None when it defines no routine."""
    tokens = tokens_of(text)
    found = [found for found in definitions(tokens) if calls_anything(tokens, found[1] + 1, found[2])]
    if not found:
        return None
    relative = os.path.relpath(path, root) if os.path.commonpath([path, root]) == root else path
    insertions = []  # (offset, order, text), the order putting a call's start before its line's closing
    table = []
    for number, (name, body, end) in enumerate(found):
        table.append("{%s, %s, %d}" % (c_string(routine_name(tokens, name)), c_string(relative), tokens[name].line))
        insertions.append((tokens[body].end, 0, " const uint32_t rc_depth_ = rc::enter_routine(rc_routines_[%d]);" % number))
        insertions.append((tokens[end].start, 0, "rc::leave_routine(rc_depth_); "))
        # the routine leaves once its value is made, as a block's object goes
        for start, semicolon in returns(tokens, body + 1, end):
            insertions.append((tokens[start].start, 1, "{ rc::RoutineLeave rc_leave_{rc_depth_}; "))
            insertions.append((tokens[semicolon].end, 0, " }"))
        # a call in a lambda's or a local type's body cannot see the
        # routine's depth, and stores its line in the innermost frame
        nested = nested_bodies(tokens, body + 1, end)
        for call, closing in calls(tokens, body + 1, end, names):
            inside = any(opening < call < closed for opening, closed in nested)
            frame = "" if inside else "rc_depth_, "
            insertions.append((tokens[call].start, 1, "(rc::routine_line(%s%d), " % (frame, tokens[call].line)))
            insertions.append((tokens[closing].end, 0, ")"))
    pieces = []
    position = 0
    for offset, _, piece in sorted(insertions, key=lambda insertion: (insertion[0], insertion[1])):
        pieces.append(text[position:offset])
        pieces.append(piece)
        position = offset
    pieces.append(text[position:])
    header = (
        "// Written by tools/routine_frames.py from %s: its routines on the shadow stack.\n"
        '#include "routine_stack.h"\n'
        "static const rc::Routine rc_routines_[] = {\n    %s};\n"
        "#line 1 %s\n" % (relative, ",\n    ".join(table), c_string(path))
    )
    return header + "".join(pieces)


def main(argv):
    separator = argv.index("--")
    options, command = argv[1:separator], argv[separator + 1 :]
    root = os.path.abspath(options[options.index("--root") + 1])
    scanned = options[options.index("--routines-from") + 1 :]
    source = command[command.index("-c") + 1]
    objects = command[command.index("-o") + 1]
    path = os.path.abspath(source)
    with open(path, encoding="utf-8") as file:
        text = rewritten(file.read(), path, root, routine_names(scanned))
    if text is not None:
        copy = objects + ".frames.cpp"
        with open(copy, "w", encoding="utf-8") as file:
            file.write(text)
        # the source's own folder first for its quoted includes, as if compiled where it stands
        at = command.index(source)
        command = command[:at] + ["-iquote", os.path.dirname(path), copy] + command[at + 1 :]
    return subprocess.call(command)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
