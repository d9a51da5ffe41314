#!/usr/bin/env python3
"""Which source files may share a unity unit, and a helper that prepares a file for one.

A unity unit compiles several sources as one, so a file sees what the files before it
declared. That is safe for a file whose every declaration is sealed inside its own unit
namespace, written

    namespace lumetra::testing {
    namespace { namespace LUMETRA_UNIT {
    ...
    }} // namespace
    } // namespace lumetra::testing

where LUMETRA_UNIT is a name of the file's own (the build defines it). A file is sealed when,
outside those blocks, it holds only #include and conditional lines and named namespaces
opening and closing: no declaration, no using, no #define or #pragma. Any other file is
compiled on its own.

A unit also sees the headers the files before it included. A test header that declares, in a
namespace inside lumetra, a class whose name another header declares elsewhere (a stand-in for
a real window kind, say) would change what a later file's name means: such a header is a
shadowing header, and a file batches only with files that include it too or never name the
classes by which it shadows (cmake/unity_batches.py).

    unity.py list FILE...      prints the sealed files, one per line (--from LIST reads the
                               files' names from LIST, one a line; so do the others)
    unity.py keys FILE...      prints each sealed file with the shadowing headers it includes
                               (below), "FILE<TAB>HEADER,HEADER..."; what the batches were
                               made from (cmake/tests/UnityCurrent.cmake)
    unity.py check FILE...     fails, naming each file and why, unless every file is sealed
    unity.py seal FILE...      wraps each anonymous namespace of a file that has nothing else
                               outside them in a unit namespace, and prints the files it sealed
"""
import concurrent.futures
import os
import re
import sys

UNIT = "LUMETRA_UNIT"


TOKEN = re.compile(r"""
    \s*(?:
      (?P<comment>//[^\n]*|/\*.*?(?:\*/|\Z))
    | (?P<pp>(?<![^\n])[ \t]*\#(?:[^\n\\]|\\.|\\\n)*)
    | (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^(\s"]*)\(.*?\)(?P=delim)")
    | (?P<string>(?:u8|u|U|L)?"(?:[^"\\\n]|\\.)*"|(?:u8|u|U|L)?'(?:[^'\\\n]|\\.)*')
    | (?P<number>\.?[0-9](?:[eEpP][+-]|'[0-9A-Za-z_]|[0-9A-Za-z_.])*)
    | (?P<word>[A-Za-z_][A-Za-z_0-9]*)
    | (?P<punct>::|\S)
    )
""", re.X | re.S)


def tokens(text):
    """Yields (kind, value, start, end): kind is 'pp' (a preprocessor line), 'word', 'punct'
    or 'lit' (a string, character or number literal, no value). Comments are skipped."""
    for m in TOKEN.finditer(text):
        kind = m.lastgroup
        if kind is None or kind == "comment":
            continue
        if kind == "delim":
            kind = "raw"
        start, end = m.start(kind), m.end(kind)
        if kind == "pp":
            yield ("pp", m.group(kind).lstrip(" \t"), start, end)
        elif kind in ("raw", "string", "number"):
            yield ("lit", None, start, end)
        else:
            yield (kind, m.group(kind), start, end)


ALLOWED_PP = re.compile(r"#\s*(include|if|ifdef|ifndef|elif|else|endif)\b")


def scan(text):
    """Returns (blocks, problems): blocks are the file's top-level anonymous namespaces as
    (open_start, body_start, close_start, sealed) where sealed says the body is one unit
    namespace; problems say what lies outside them."""
    toks = list(tokens(text))
    blocks, problems = [], []
    depth_named = 0
    i = 0
    while i < len(toks):
        kind, value, start, end = toks[i]
        if kind == "pp":
            if not ALLOWED_PP.match(value):
                problems.append("line %d: %s" % (text.count("\n", 0, start) + 1, value.split("\n")[0][:60]))
            i += 1
            continue
        if kind == "word" and value == "namespace":
            j = i + 1
            names = []
            while j < len(toks) and (toks[j][0] == "word" or toks[j][1] == "::"):
                names.append(toks[j][1])
                j += 1
            if j < len(toks) and toks[j][1] == "{":
                if not names:
                    close = _match(toks, j)
                    if close is None:
                        problems.append("an anonymous namespace is not closed")
                        return blocks, problems
                    blocks.append((start, toks[j][3], toks[close][2], _sealed(toks, j, close)))
                    i = close + 1
                    continue
                depth_named += 1
                i = j + 1
                continue
        if kind == "punct" and value == "}" and depth_named > 0:
            depth_named -= 1
            i += 1
            continue
        problems.append("line %d: a declaration outside the anonymous namespace" % (text.count("\n", 0, start) + 1))
        # The rest of the statement tells nothing more.
        return blocks, problems
    return blocks, problems


def _match(toks, open_index):
    depth = 0
    for k in range(open_index, len(toks)):
        if toks[k][1] == "{":
            depth += 1
        elif toks[k][1] == "}":
            depth -= 1
            if depth == 0:
                return k
    return None


def _sealed(toks, open_index, close_index):
    """Whether the block's body is exactly `namespace LUMETRA_UNIT { ... }`."""
    body = toks[open_index + 1:close_index]
    if len(body) < 4 or body[0][1] != "namespace" or body[1][1] != UNIT or body[2][1] != "{":
        return False
    inner_close = _match(toks, open_index + 3)
    return inner_close == close_index - 1


INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def _includes(path, root, cache):
    if path in cache:
        return cache[path]
    found = []
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError:
        text = ""
    for m in INCLUDE.finditer(text):
        for candidate in (os.path.join(os.path.dirname(path), m.group(1)), os.path.join(root, m.group(1))):
            if os.path.isfile(candidate):
                found.append(os.path.normpath(candidate))
                break
    cache[path] = found
    return found


def closure(path, root, cache):
    """Every project header the file includes, directly or not."""
    seen, stack = set(), [path]
    while stack:
        for header in _includes(stack.pop(), root, cache):
            if header not in seen:
                seen.add(header)
                stack.append(header)
    return seen


def declared_classes(text):
    """(namespace, name, is_definition) of each class or struct declared at namespace scope, and of
    each name a macro invoked at namespace scope takes first (a macro that declares a class)."""
    out = []
    toks = list(tokens(text))
    stack = []
    i = 0
    while i < len(toks):
        kind, value = toks[i][0], toks[i][1]
        if value == "namespace":
            j = i + 1
            names = []
            while j < len(toks) and (toks[j][0] == "word" or toks[j][1] == "::"):
                if toks[j][1] != "::":
                    names.append(toks[j][1])
                j += 1
            if j < len(toks) and toks[j][1] == "{":
                stack.append(names or ["(anonymous)"])
                i = j + 1
                continue
        if value == "{":
            stack.append(None)
        elif value == "}":
            if stack:
                stack.pop()
        elif stack and all(x is not None for x in stack) and i + 1 < len(toks):
            namespace = "::".join(n for x in stack for n in x)
            following = toks[i + 1]
            previous = toks[i - 1][1] if i > 0 else ""
            if value in ("class", "struct") and following[0] == "word" and previous not in ("<", ",", "enum"):
                after = toks[i + 2][1] if i + 2 < len(toks) else ";"
                out.append((namespace, following[1], after != ";"))
            elif kind == "word" and value.isupper() and following[1] == "(" and i + 2 < len(toks) \
                    and toks[i + 2][0] == "word":
                out.append((namespace, toks[i + 2][1], True))
        i += 1
    return out


def shadowing_headers(root):
    """The test headers that declare, in a namespace inside lumetra, a class of a name that some
    header outside the tests declares in another namespace."""
    return set(shadowing_classes(root))


def shadowing_classes(root):
    """{shadowing header: the names of the classes by which it shadows another header's}."""
    headers = []
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(".") and d != "build"]
        headers += [os.path.join(folder, name) for name in files if name.endswith(".h")]
    # Whether a header is a test's is read below the root: the clone's own folder may be named
    # "tests" too.
    def is_test(path):
        return "tests" in os.path.relpath(path, root).split(os.sep)[:-1]

    candidates = {}
    for path in headers:
        if not is_test(path):
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            for namespace, cls, _ in declared_classes(f.read()):
                if namespace.startswith("lumetra::"):
                    candidates.setdefault(cls, []).append((namespace, os.path.normpath(path)))
    if not candidates:
        return {}
    # Only the headers that name a candidate are read whole.
    named = re.compile(r"\b(?:%s)\b" % "|".join(sorted(candidates)))
    real = {}
    for path in headers:
        if is_test(path):
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        if not named.search(text):
            continue
        for namespace, cls, _ in declared_classes(text):
            if cls in candidates:
                real.setdefault(cls, set()).add(namespace)
    out = {}
    for cls, places in candidates.items():
        for namespace, path in places:
            if cls in real and namespace not in real[cls]:
                out.setdefault(path, set()).add(cls)
    return out

def classify(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    blocks, problems = scan(text)
    if problems:
        return text, blocks, problems
    if not blocks:
        return text, blocks, ["no anonymous namespace"]
    unsealed = [b for b in blocks if not b[3]]
    if unsealed:
        return text, blocks, ["line %d: an anonymous namespace without the unit namespace inside"
                              % (text.count("\n", 0, unsealed[0][0]) + 1)]
    return text, blocks, []


def _problems(path):
    return classify(path)[2]


def seal(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    blocks, problems = scan(text)
    if problems or not blocks or all(b[3] for b in blocks):
        return False
    # Rewrite from the end so the earlier offsets stay right.
    for open_start, body_start, close_start, sealed in reversed(blocks):
        if sealed:
            continue
        text = text[:close_start] + "}" + text[close_start:]
        text = text[:body_start] + " namespace " + UNIT + " {" + text[body_start:]
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return True


def main(argv):
    if len(argv) < 2 or argv[1] not in ("list", "check", "seal", "keys"):
        sys.stderr.write(__doc__)
        return 2
    mode, files = argv[1], argv[2:]
    if files[:1] == ["--from"] and len(files) == 2:
        with open(files[1], encoding="utf-8") as f:
            files = [line.strip() for line in f if line.strip()]
    failed = False
    if mode != "seal":
        # Reading a thousand files is most of a configure's wait: the processors share it.
        with concurrent.futures.ProcessPoolExecutor() as pool:
            problems_of = dict(zip(files, pool.map(_problems, files, chunksize=16)))
    if mode == "keys":
        root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
        shadowing = shadowing_headers(root)
        cache = {}
        for path in files:
            if problems_of[path]:
                continue
            key = sorted(os.path.relpath(h, root) for h in closure(os.path.normpath(path), root, cache) & shadowing)
            print("%s\t%s" % (path, ",".join(key)))
        return 0
    for path in files:
        if mode == "seal":
            if seal(path):
                print(path)
            continue
        problems = problems_of[path]
        if mode == "list":
            if not problems:
                print(path)
        elif problems:
            failed = True
            print("%s: %s" % (path, "; ".join(problems)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
