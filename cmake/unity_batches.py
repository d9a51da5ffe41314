#!/usr/bin/env python3
"""Unity batches of the libraries' sources: which files of a library may compile as one unit.

A library's files define what its headers declare, which no two files define twice, and keep
their helpers to themselves: in anonymous namespaces, `static`, or as constants (which have
internal linkage at namespace scope). In one unit those helpers are all in scope together, so
two files that declare one name would collide, or a file's call would find another file's
overload. Two files share a batch only when neither file's own names (below) appear in the
other or in any project header the other includes, directly or not; so no file of a batch can
name what another keeps to itself, and a unit sees what each of its files saw alone, and more
declarations that it never names.

A file's own names are those it declares at namespace scope that no project header declares:
everything in its anonymous namespaces (functions, variables, types, aliases, the enumerators of
unscoped enums), and outside them every `static` or constant variable, class, enum, alias and
unqualified function. A file that leaves a macro defined, holds a #pragma or a using-directive at
namespace scope (each of which would reach the files after it) compiles on its own.

A test file sealed in its unit namespace (cmake/unity.py) keeps no name to itself that another
file could meet, so it conflicts with no file that names nothing the sealed file names; one that
leaves something behind all the same (a #pragma, a using-directive inside its seal) shares units
only with other sealed files, as it always did.

Files are placed in batches most-conflicting first (so that the files that can share a unit with
few others find one before the rest fill it), each into the first batch it fits; a batch lists its
files in the target's order. A file that meets no other keeps a unit of its own, which is the
same unit count as packing it anywhere else.

    unity_batches.py batches --from LIST --batch N [--tests]
        LIST holds "TARGET<TAB>FILE" lines, each target's files in its order. Prints
        "TARGET<TAB>BATCH<TAB>FILE" for every file that shares a batch (BATCH counts from 0 in
        each target, the batches in the order of their first files); a file not printed compiles
        on its own. A batch holds at most N files.
        --tests: test programs' files, sealed or not, which batch only with files that name no
        stand-in class of the other's shadowing test headers (cmake/unity.py).
    unity_batches.py alone --from LIST --batch N [--tests]
        prints "TARGET<TAB>FILE<TAB>WHY" for every file that the batches leave on its own, and
        on the standard error how many files each kind of reason keeps alone
    unity_batches.py names FILE...
        prints each file's own names, or why it compiles on its own
"""
import concurrent.futures
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import unity  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

KEYWORDS = set("""
alignas alignof asm auto bool break case catch char char8_t char16_t char32_t class concept const
consteval constexpr constinit const_cast continue co_await co_return co_yield decltype default
delete do double dynamic_cast else enum explicit export extern false final float for friend goto
if inline int long mutable namespace new noexcept nullptr operator override private protected
public register reinterpret_cast requires return short signed sizeof static static_assert
static_cast struct switch template this thread_local throw true try typedef typeid typename union
unsigned using virtual void volatile wchar_t while int8_t int16_t int32_t int64_t uint8_t uint16_t
uint32_t uint64_t size_t ptrdiff_t std
""".split())
SPECIFIERS = {"static", "inline", "constexpr", "const", "constinit", "consteval", "extern",
              "thread_local", "volatile", "mutable", "friend", "explicit", "virtual", "typename"}
OPEN = {"(": ")", "[": "]", "{": "}"}
DEFINE = re.compile(r"#\s*define\s+(\w+)")
UNDEF = re.compile(r"#\s*undef\s+(\w+)")
MACRO = re.compile(r"^[A-Z][A-Z0-9_]*$")
INCLUDE = re.compile(r"#\s*include\b")


def _group_end(toks, i):
    """Index after the bracket group that opens at toks[i]."""
    stack = []
    while i < len(toks):
        value = toks[i][1]
        if value in OPEN:
            stack.append(OPEN[value])
        elif stack and value == stack[-1]:
            stack.pop()
            if not stack:
                return i + 1
        i += 1
    return i


def _declaration_end(toks, i):
    """Index after the namespace-scope declaration that starts at toks[i]: its `;`, or the end
    of a function's body."""
    while i < len(toks):
        value = toks[i][1]
        if value == ";":
            return i + 1
        if value == "{":
            i = _group_end(toks, i)
            if i < len(toks) and toks[i][1] == ";":
                return i + 1
            if i < len(toks) and toks[i][1] == ",":
                continue
            return i
        if value in ("(", "["):
            i = _group_end(toks, i)
            continue
        i += 1
    return i


def _top_level(decl):
    """The declaration's tokens outside brackets; each bracket group is one token ("group", its
    opening character, the tokens inside)."""
    out = []
    i = 0
    while i < len(decl):
        value = decl[i][1]
        if value in OPEN:
            end = _group_end(decl, i)
            out.append(("group", value, decl[i + 1:end - 1]))
            i = end
            continue
        out.append((decl[i][0], value, None))
        i += 1
    return out


def _strip_templates(top):
    """Leaves out template argument lists (`<...>` after a word or `template`)."""
    out = []
    depth = 0
    for k, tok in enumerate(top):
        value = tok[1]
        if value == "<" and (depth > 0 or (k > 0 and (top[k - 1][0] == "word" or top[k - 1][1] == ">"))):
            depth += 1
            continue
        if value == ">" and depth > 0:
            depth -= 1
            continue
        if depth == 0:
            out.append(tok)
    return out


def declared(decl, local):
    """(names, qualified-function) of a namespace-scope declaration; `local` says it lies in an
    anonymous namespace. Names of functions and variables of external linkage are left out unless
    `local`, except unqualified functions, returned apart (a header may declare them)."""
    top = _strip_templates(_top_level(decl))
    words = [t[1] for t in top if t[0] == "word"]
    if not top:
        return set(), set()
    if MACRO.match(top[0][1]) and len(top) > 1 and top[1][0] == "group" and top[1][1] == "(":
        # A macro's invocation (a test case, a registration): a name it makes of its arguments
        # is unique to them, one it makes alone would be defined twice, which no compiler lets by.
        return set(), set()
    first = top[0][1]
    if first == "using":
        if len(top) > 2 and top[2][1] == "=":
            return {top[1][1]}, set()
        if len(top) > 1 and top[1][1] == "namespace":
            return set(), set()
        return ({words[-1]} if words else set()), set()
    if first == "typedef":
        names = set()
        for k, tok in enumerate(top):
            if tok[0] == "word" and k + 1 < len(top) and top[k + 1][1] in (";", ",", "["):
                names.add(tok[1])
            if tok[0] == "group" and tok[1] == "(":
                inner = [t[1] for t in tok[2] if t[0] == "word"]
                names.update(inner[-1:])
        return names - KEYWORDS, set()
    head = [t for t in top if not (t[0] == "word" and t[1] in SPECIFIERS)]
    if head and head[0][1] in ("class", "struct", "union", "enum"):
        names = set()
        k = 1
        scoped = head[0][1] == "enum" and len(head) > 1 and head[1][1] in ("class", "struct")
        if scoped:
            k = 2
        if k < len(head) and head[k][0] == "word":
            names.add(head[k][1])
        if head[0][1] == "enum" and not scoped:
            for tok in head:
                if tok[0] == "group" and tok[1] == "{":
                    body = tok[2]
                    for m, t in enumerate(body):
                        if t[0] == "word" and (m == 0 or body[m - 1][1] == ","):
                            names.add(t[1])
        # `struct S {...} s;` declares s too.
        seen_body = False
        for m, tok in enumerate(head):
            if tok[0] == "group" and tok[1] == "{":
                seen_body = True
            elif seen_body and tok[0] == "word" and m + 1 < len(head) and head[m + 1][1] in (";", ",", "="):
                names.add(tok[1])
        return names - KEYWORDS, set()
    static = "static" in words
    constant = "const" in words or "constexpr" in words or "constinit" in words
    # Declarators: a word just before `(` names a function (unless qualified or an operator),
    # one just before `=`, `{`, `[`, `;` or `,` a variable.
    names, functions = set(), set()
    k = 0
    while k < len(top):
        tok = top[k]
        nxt = top[k + 1] if k + 1 < len(top) else None
        if tok[0] == "word" and nxt is not None and tok[1] not in KEYWORDS:
            qualified = k > 0 and top[k - 1][1] == "::"
            operator = k > 0 and top[k - 1][1] == "operator"
            if nxt[0] == "group" and nxt[1] == "(":
                if not qualified and not operator:
                    if local or static:
                        names.add(tok[1])
                    else:
                        functions.add(tok[1])
                # The rest is parameters, qualifiers, initialisers and the body.
                break
            if nxt[1] in ("=", ";", ",") or (nxt[0] == "group" and nxt[1] in ("{", "[")):
                if not qualified and (local or static or constant):
                    names.add(tok[1])
                if nxt[1] == "=":
                    # Skip the initializer up to the next declarator.
                    k += 2
                    while k < len(top) and top[k][1] not in (",", ";"):
                        k += 1
                    continue
        if tok[0] == "group" and tok[1] == "(" and not names:
            # `int (*table)[4]` and the like: the word inside names it.
            inner = [t[1] for t in tok[2] if t[0] == "word" and t[1] not in KEYWORDS]
            if inner and tok[2][:1] and tok[2][0][1] in ("*", "&") and (local or static or constant):
                names.add(inner[-1])
        k += 1
    return names, functions


def _defined_types(decl):
    """The class, struct, union or enum a namespace-scope declaration defines (with its body)."""
    head = [t for t in _strip_templates(_top_level(decl)) if not (t[0] == "word" and t[1] in SPECIFIERS)]
    if len(head) < 2 or head[0][1] not in ("class", "struct", "union", "enum"):
        return set()
    if not any(t[0] == "group" and t[1] == "{" for t in head):
        return set()
    k = 2 if head[0][1] == "enum" and head[1][1] in ("class", "struct") else 1
    return {head[k][1]} if k < len(head) and head[k][0] == "word" else set()


def analyse(path):
    """(names, functions, why_alone, words, external, why_last) of one source file; external: the
    types and inline functions it defines outside anonymous namespaces, which another file of the
    same program must not define again (the linker does not check their definitions are the same).
    why_last: what would reach the files after it but comes after its last #include, so that the
    file may end a unit; why_alone: what would reach them before that, or a macro defined before an
    #include (which a header already read earlier in the unit would not see)."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    toks = list(unity.tokens(text))
    last_include = max((t[2] for t in toks if t[0] == "pp" and INCLUDE.match(t[1])), default=-1)
    why, why_last = [], []

    def reaches(reason, at):
        (why if at < last_include else why_last).append(reason)

    defined, undefined = {}, set()
    code = []
    for tok in toks:
        if tok[0] == "pp":
            m = DEFINE.match(tok[1])
            if m:
                defined.setdefault(m.group(1), tok[2])
                if tok[2] < last_include:
                    why.append("a macro defined before an #include: " + m.group(1))
            m = UNDEF.match(tok[1])
            if m:
                undefined.add(m.group(1))
            if re.match(r"#\s*pragma\b", tok[1]) and not re.match(r"#\s*pragma\s+once\b", tok[1]):
                reaches("a #pragma", tok[2])
            continue
        code.append(tok)
    left = sorted(set(defined) - undefined)
    if left:
        if all(defined[m] > last_include for m in left):
            why_last.append("macros left defined: " + ", ".join(left))
        else:
            why.append("macros left defined: " + ", ".join(left))
    words = {t[1] for t in code if t[0] == "word"}
    names, functions, external = set(), set(), set()
    # Walk the namespace scopes; every other construct at namespace scope is one declaration.
    stack = []  # True for an anonymous namespace
    i = 0
    while i < len(code):
        value = code[i][1]
        if value == "}" and stack:
            stack.pop()
            i += 1
            continue
        if value == ";":
            i += 1
            continue
        if value == "namespace" or (value == "inline" and i + 1 < len(code) and code[i + 1][1] == "namespace"):
            j = i + 1 if value == "namespace" else i + 2
            named = []
            while j < len(code) and (code[j][0] == "word" or code[j][1] == "::"):
                named.append(code[j][1])
                j += 1
            if j < len(code) and code[j][1] == "{":
                if named and any(stack) and named[0] != unity.UNIT:
                    # A namespace inside an anonymous one is the file's own: another file's of
                    # the same name would reopen it. (Each file's unit namespace has a name of its
                    # own in the unit.)
                    names.add(named[0])
                stack.append(not named)
                i = j + 1
                continue
            if j < len(code) and code[j][1] == "=":
                # A namespace alias.
                end = _declaration_end(code, i)
                if named:
                    names.add(named[0])
                i = end
                continue
        if value == "extern" and i + 2 < len(code) and code[i + 1][0] == "lit" and code[i + 2][1] == "{":
            stack.append(any(stack))
            i += 3
            continue
        if value == "using" and i + 1 < len(code) and code[i + 1][1] == "namespace":
            reaches("a using-directive at namespace scope", code[i][2])
        end = _declaration_end(code, i)
        local = any(stack)
        found, unqualified = declared(code[i:end], local)
        names |= found
        functions |= unqualified
        if not local:
            external |= _defined_types(code[i:end])
            if "inline" in (t[1] for t in code[i:end] if t[0] == "word"):
                external |= unqualified
        i = max(end, i + 1)
    return names, functions, why, words, external, why_last


# The own name of a file that leaves something behind for the files after it (analyse's why_last):
# it sees this name too, so no two such files share a unit, and it ends the unit it shares.
LAST = "(last in its unit)"
# The own name of a sealed file that leaves a #pragma or a using-directive behind: every file that
# is not sealed sees it (analyse_all), so such a file shares units with sealed files only.
SEALED_ONLY = "(sealed only)"


def _sealed(path):
    return not unity.classify(path)[2]


def _header_words(path, cache):
    if path not in cache:
        with open(path, encoding="utf-8", errors="replace") as f:
            cache[path] = {t[1] for t in unity.tokens(f.read()) if t[0] == "word"}
    return cache[path]


def analyse_all(files, root=ROOT, keyed=False):
    """({file: (own names, why it compiles alone)}, {file: the own names of any file it can name},
    {file: key}): with `keyed`, a file's key is the shadowing test headers it includes
    (cmake/unity.py), each with the classes by which it shadows, and the shadowing classes' names
    that the file or its headers name; two files batch only if neither names a class that a
    shadowing header of the other, not its own, declares (with no such name in its text or its
    headers, a file can neither mean nor declare it)."""
    with concurrent.futures.ProcessPoolExecutor() as pool:
        results = dict(zip(files, pool.map(analyse, files, chunksize=8)))
    include_cache, word_cache, closures = {}, {}, {}
    for path in files:
        closures[path] = unity.closure(path, root, include_cache)
    headers = set().union(*closures.values()) if closures else set()
    all_functions = set().union(*(r[1] for r in results.values())) if results else set()
    # An unqualified function that some header names is the header's: not the file's own.
    in_headers = set()
    for header in headers:
        in_headers |= _header_words(header, word_cache) & all_functions
    own = {}
    for path, (names, functions, why, words, _, why_last) in results.items():
        own[path] = (names | (functions - in_headers), why)
        if why_last and not why:
            own[path] = (own[path][0] | {LAST}, [])
    if keyed:
        with concurrent.futures.ProcessPoolExecutor() as pool:
            sealed = dict(zip(files, pool.map(_sealed, files, chunksize=8)))
        for path in files:
            if sealed[path]:
                # Everything it declares is in its unit namespace; what it would leave behind
                # keeps it to sealed company (SEALED_ONLY).
                leaves = results[path][2] or results[path][5]
                own[path] = ({SEALED_ONLY} if leaves else set(), [])
    every_name = set().union(*(o[0] for o in own.values())) if own else set()
    every_name.discard(LAST)
    # What each file can name: its own words and those of every project header it includes.
    header_sees = {h: _header_words(h, word_cache) & every_name for h in headers}
    sees = {}
    for path in files:
        seen = results[path][3] & every_name
        for header in closures[path]:
            seen |= header_sees[header]
        sees[path] = seen | (own[path][0] & {LAST})
    if keyed:
        for path in files:
            if not sealed[path]:
                sees[path] = sees[path] | {SEALED_ONLY}
    keys = {path: (frozenset(), frozenset()) for path in files}
    if keyed:
        shadowing = unity.shadowing_classes(root)
        shadowed = set().union(*shadowing.values()) if shadowing else set()
        for path in files:
            named = results[path][3] & shadowed
            for header in closures[path]:
                named |= _header_words(header, word_cache) & shadowed
            keys[path] = (frozenset((h, frozenset(shadowing[h])) for h in closures[path] & set(shadowing)),
                          frozenset(named))
    return own, sees, keys


def met(p, q, own, sees, keys=None):
    """What keeps files p and q out of one unit: the own names one keeps and the other can name,
    and the stand-in classes one's shadowing headers declare and the other names."""
    found = (own[p][0] & sees[q]) | (sees[p] & own[q][0])
    if keys:
        for a, b in ((p, q), (q, p)):
            for header, names in keys[a][0] - keys[b][0]:
                found |= names & keys[b][1]
    return found


def batches(entries, size, own, sees, keys=None):
    """{target: [[file, ...], ...]}: each target's files packed into batches of at most `size` in
    which no file conflicts with another; the files that conflict with most of their target are
    placed first, each into the first batch it fits (a first-fit in the files' order alone left a
    fifth of the libraries' files in units of their own, most of which a batch had room for)."""
    out = {}
    for target, files in entries.items():
        files = [p for p in dict.fromkeys(files) if not own[p][1]]
        order = {p: k for k, p in enumerate(files)}

        def conflict(p, q):
            return bool(met(p, q, own, sees, keys))

        conflicts = {p: sum(1 for q in files if q is not p and conflict(p, q)) for p in files}
        open_batches = []
        for path in sorted(files, key=lambda p: (-conflicts[p], order[p])):
            for batch in open_batches:
                if len(batch) < size and not any(conflict(path, q) for q in batch):
                    break
            else:
                batch = []
                open_batches.append(batch)
            batch.append(path)
        groups = [sorted(b, key=lambda p: (LAST in own[p][0], order[p])) for b in open_batches if len(b) > 1]
        out[target] = sorted(groups, key=lambda g: order[g[0]])
    return out


def alone(entries, size, own, sees, keys=None):
    """{(target, file): why} for each file that compiles on its own: what it does that would reach
    the next files, that it is its target's only file, or the names by which it meets every other
    file of its target or every batch that had room for it."""
    grouped = batches(entries, size, own, sees, keys)
    out = {}
    for target, files in entries.items():
        files = list(dict.fromkeys(files))
        batched = {p for group in grouped[target] for p in group}
        for path in files:
            if path in batched:
                continue
            if own[path][1]:
                out[(target, path)] = "compiles alone: " + "; ".join(own[path][1])
                continue
            others = [q for q in files if q != path and not own[q][1]]
            if not others:
                out[(target, path)] = "the only file of its target that a unit may take"
                continue
            names = [met(path, q, own, sees, keys) for q in others]
            every = all(names)
            if not every:
                open_groups = [g for g in grouped[target] if len(g) < size]
                if not open_groups:
                    out[(target, path)] = "every batch of its target is full"
                    continue
                names = [set().union(*(met(path, q, own, sees, keys) for q in g)) for g in open_groups]
            found = set().union(*names)
            shown = sorted(found - {LAST, SEALED_ONLY})
            parts = [", ".join(shown[:6]) + (" and %d more" % (len(shown) - 6) if len(shown) > 6 else "")]
            if LAST in found:
                parts.append("another file that ends a unit")
            if SEALED_ONLY in found:
                parts.append("a sealed file that leaves something behind")
            out[(target, path)] = ("meets every other file of its target: " if every
                                   else "meets every batch with room: ") + "; ".join(p for p in parts if p)
    return out


def main(argv):
    if len(argv) >= 2 and argv[1] == "names":
        own, _, _ = analyse_all([os.path.abspath(p) for p in argv[2:]])
        for path, (names, why) in own.items():
            print("%s: %s" % (path, "; ".join(why) if why else " ".join(sorted(names - {LAST}))))
        return 0
    keyed = "--tests" in argv
    if keyed:
        argv = [a for a in argv if a != "--tests"]
    if len(argv) == 6 and argv[1] in ("batches", "alone") and argv[2] == "--from" and argv[4] == "--batch":
        entries = {}
        with open(argv[3], encoding="utf-8") as f:
            for line in f:
                line = line.rstrip("\n")
                if line:
                    target, path = line.split("\t", 1)
                    entries.setdefault(target, []).append(path)
        files = sorted({p for paths in entries.values() for p in paths})
        own, sees, keys = analyse_all(files, keyed=keyed)
        if argv[1] == "alone":
            reasons = alone(entries, int(argv[5]), own, sees, keys)
            for (target, path), why in reasons.items():
                print("%s\t%s\t%s" % (target, path, why))
            kinds = {}
            for why in reasons.values():
                kind = why.split(":")[0]
                kinds[kind] = kinds.get(kind, 0) + 1
            for kind, count in sorted(kinds.items(), key=lambda item: -item[1]):
                sys.stderr.write("%5d %s\n" % (count, kind))
            return 0
        for target, groups in batches(entries, int(argv[5]), own, sees, keys).items():
            for index, group in enumerate(groups):
                for path in group:
                    print("%s\t%d\t%s" % (target, index, path))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
