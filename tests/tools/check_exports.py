#!/usr/bin/env python3
"""Checks that the program's own symbols stay inside its executables.

An executable's exported symbol stands in for a shared library's symbol of the same name. GNU ld exports an
executable's definition of any name a linked library also defines, so with default visibility the program's
class Page took the place of Poppler's own class Page, and closing a PDF ran our destructor on Poppler's object.
Every target is compiled with hidden visibility (cmake/Toolchain.cmake); this check fails where that is lost:

  exports   an executable of <build>/bin exports (nm -D --defined-only) a symbol of the program's own;
  hidden    an object of the build (a target's objects, lib/*.a) defines a symbol the program declares (its
            outermost scope is one of the program's own names, below) with default visibility, which GNU ld
            would export as soon as a library defines the same name (mold does not, so this finds a target
            without hidden visibility whichever linker made the build). A library's template over the
            program's types (std::vector<Page>) is left out: GCC gives it the template's visibility.

A symbol is the program's own when the project's objects define it, out of line (a strong definition), or
inline or as a template's instance (weak) whose name starts a qualified name with one of the program's own
names: the outermost scope (class, namespace, function) of every strong definition in the project's objects, and
every class, struct, union, enum and namespace the project's sources define at their outermost level (a class
whose members are all inline, PositionedWord, has no strong definition at all), less the libraries' namespaces. So Page::~Page() and std::vector<Page*>::push_back are the program's own,
std::vector<int>::push_back (an instance a library may share) is not. The linker's own names (_start, _edata,
__bss_start, _IO_stdin_used ...) are defined by no object of the project.

Usage: check_exports.py <build dir>
"""
import os
import re
import subprocess
import sys

# Outermost scopes the libraries own: a specialisation the program defines out of line in one of them does not
# make every instance of the library's templates the program's own.
LIBRARY_SCOPES = {
    "std", "__gnu_cxx", "__cxxabiv1", "__gnu_debug", "Qt", "QtPrivate", "QtMetaTypePrivate", "QtConcurrent",
    "QTest", "testing", "benchmark", "nlohmann", "Poppler",
}
LINKER_NAMES = {
    "_start", "_init", "_fini", "_edata", "_end", "__bss_start", "_IO_stdin_used", "__data_start", "data_start",
    "__dso_handle", "_DYNAMIC", "_GLOBAL_OFFSET_TABLE_", "__TMC_END__", "__libc_csu_init", "__libc_csu_fini",
}
# Words of a demangled name that are not scopes.
SPECIAL_PREFIXES = ("vtable for ", "VTT for ", "construction vtable for ", "typeinfo for ", "typeinfo name for ",
                    "guard variable for ", "non-virtual thunk to ", "virtual thunk to ", "covariant return thunk to ",
                    "reference temporary #", "transaction clone for ", "TLS init function for ",
                    "TLS wrapper function for ", "hidden alias for ")
SCOPE_START = re.compile(r"(?<![\w:.$])([A-Za-z_]\w*)")


def demangle(names):
    names = list(names)
    if not names:
        return {}
    done = subprocess.run(["c++filt"], input="\n".join(names) + "\n", capture_output=True, text=True, check=True)
    return dict(zip(names, done.stdout.split("\n")))


def strip_special(demangled):
    changed = True
    while changed:
        changed = False
        for prefix in SPECIAL_PREFIXES:
            if demangled.startswith(prefix):
                demangled = demangled[len(prefix):]
                if prefix == "reference temporary #":
                    demangled = demangled.split(" for ", 1)[-1]
                changed = True
    return demangled


def outermost_scope(demangled):
    """The first name of the entity's qualified name: Page for Page::~Page(), futures for futures::detail::f."""
    name = strip_special(demangled)
    # A function template's instance carries its return type first ("void f<int>(int)"): the entity is the
    # qualified name just before the parameter list.
    depth = 0
    for i, c in enumerate(name):
        if c in "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif c == "(" and depth == 0:
            head = name[:i]
            break
    else:
        head = name
    # Drop template arguments, then take the last space-separated word (after a return type).
    flat, depth = [], 0
    for c in head:
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif depth == 0:
            flat.append(c)
    words = "".join(flat).split()
    if not words:
        return None
    match = SCOPE_START.match(words[-1].lstrip("*&~"))
    return match.group(1) if match else None


def is_own(demangled, strong, own_scopes):
    """Whether a symbol the project's objects define is the program's own (see the module's text)."""
    if strong:
        return True
    return any(m.group(1) in own_scopes for m in SCOPE_START.finditer(strip_special(demangled)))


def own_scopes_of(strong_demangled, declared=()):
    scopes = {outermost_scope(d) for d in strong_demangled} | set(declared)
    return {s for s in scopes if s} - LIBRARY_SCOPES


# What a scan of a source leaves out: comments, string and character literals (a raw string's too).
UNREAD = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
                    re.S)
TOKEN = re.compile(r"[A-Za-z_]\w*|::|[{}();:<>=,\[\]]")
CLASS_KEYS = {"class", "struct", "union", "enum"}


def _skip_angles(tokens, i):
    """The index after the template parameter list that opens at tokens[i] ("<")."""
    depth = 0
    while i < len(tokens):
        if tokens[i] == "<":
            depth += 1
        elif tokens[i] == ">":
            depth -= 1
            if depth == 0:
                return i + 1
        elif tokens[i] in ("{", ";"):
            return i
        i += 1
    return i


def declared_scopes(text):
    """The names of the classes, structs, unions, enums and namespaces a source defines at its outermost level
    (not a forward declaration, not a template's parameter)."""
    tokens = TOKEN.findall(UNREAD.sub(" ", text))
    names, depth, i = set(), 0, 0
    while i < len(tokens):
        t = tokens[i]
        if t == "{":
            depth += 1
        elif t == "}":
            depth = max(depth - 1, 0)
        elif t == "template" and i + 1 < len(tokens) and tokens[i + 1] == "<":
            i = _skip_angles(tokens, i + 1)
            continue
        elif depth == 0 and (t in CLASS_KEYS or t == "namespace"):
            # The name is the last plain word before the body, a base list or an enum's type; a declaration that
            # ends first (";", "(", "=") defines nothing here.
            # A namespace's outermost name is its first (namespace a::b).
            j, name = i + 1, None
            while j < len(tokens) and tokens[j] not in ("{", ":", ";", "(", "=", "<"):
                if tokens[j] not in ("class", "struct", "final", "alignas") and re.match(r"[A-Za-z_]", tokens[j]):
                    name = tokens[j] if t != "namespace" or name is None else name
                j += 1
            if j < len(tokens) and tokens[j] in ("{", ":") and name and not (t == "namespace" and tokens[j] == ":"):
                names.add(name)
        i += 1
    return names


def source_scopes(build):
    """declared_scopes over the project's sources (src, tests, bench, tools, fuzz), found from the build's cache."""
    source = None
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8", errors="replace") as cache:
        for line in cache:
            if line.startswith("CMAKE_HOME_DIRECTORY:"):
                source = line.split("=", 1)[1].strip()
    names = set()
    for folder in ("src", "tests", "bench", "tools", "fuzz"):
        for root, _, files in os.walk(os.path.join(source, folder)) if source else ():
            if os.sep + "fixtures" in root:
                continue
            for f in files:
                if f.endswith((".h", ".cpp")):
                    with open(os.path.join(root, f), encoding="utf-8", errors="replace") as file:
                        names |= declared_scopes(file.read())
    return names


# readelf -sW: "   Num:    Value          Size Type    Bind   Vis      Ndx Name", a size past 99999 in hex.
SYMBOL_LINE = re.compile(r"^\s*\d+:\s+[0-9a-fA-F]+\s+(?:0x[0-9a-fA-F]+|\d+)\s+(\w+)\s+(\w+)\s+(\w+)\s+(\S+)\s+(\S+)")


def object_symbols(paths):
    """{mangled name: (strong, default visibility)} over the external symbols the objects define."""
    symbols = {}
    for start in range(0, len(paths), 200):
        out = subprocess.run(["readelf", "-sW", *paths[start:start + 200]], capture_output=True, text=True,
                             check=True).stdout
        for line in out.splitlines():
            m = SYMBOL_LINE.match(line)
            if not m:
                continue
            kind, bind, vis, ndx, name = m.groups()
            if ndx == "UND" or bind not in ("GLOBAL", "WEAK", "UNIQUE") or kind in ("FILE", "SECTION"):
                continue
            if name in LINKER_NAMES:
                continue
            strong, default = symbols.get(name, (False, False))
            symbols[name] = (strong or bind == "GLOBAL", default or vis == "DEFAULT")
    return symbols


def project_objects(build):
    """The targets' object files (CMakeFiles/<target>.dir/...) and the static libraries of lib/."""
    objects = []
    for root, dirs, files in os.walk(build):
        parts = os.path.relpath(root, build).split(os.sep)
        if "CMakeFiles" in parts and any(p.endswith(".dir") for p in parts):
            objects += [os.path.join(root, f) for f in files if f.endswith(".o")]
    lib = os.path.join(build, "lib")
    if os.path.isdir(lib):
        objects += [os.path.join(lib, f) for f in os.listdir(lib) if f.endswith(".a")]
    return sorted(objects)


def executables(bin_dir):
    found = []
    for f in sorted(os.listdir(bin_dir)) if os.path.isdir(bin_dir) else []:
        path = os.path.join(bin_dir, f)
        if os.path.isfile(path) and os.access(path, os.X_OK):
            with open(path, "rb") as file:
                if file.read(4) == b"\x7fELF":
                    found.append(path)
    return found


def exported(path):
    out = subprocess.run(["nm", "-D", "--defined-only", path], capture_output=True, text=True, check=True).stdout
    return {line.split()[-1].split("@")[0] for line in out.splitlines() if line.strip()}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    programs = executables(os.path.join(build, "bin"))
    objects = project_objects(build)
    if not programs or not objects:
        sys.exit(f"nothing built in {build}: no executable in bin/ or no object file")

    symbols = object_symbols(objects)
    names = demangle(symbols)
    own_scopes = own_scopes_of((names[n] for n, (strong, _) in symbols.items() if strong), source_scopes(build))

    def own(name):
        return name in symbols and is_own(names[name], symbols[name][0], own_scopes)

    faults = []
    for program in programs:
        for name in sorted(n for n in exported(program) if n not in LINKER_NAMES and own(n)):
            faults.append(f"{os.path.relpath(program, build)} exports {name} ({names[name]})")
    # A library's template over the program's types (std::vector<Page>) keeps the library's visibility in GCC;
    # only what the program itself declares (outermost scope its own) must be hidden.
    for name in sorted(n for n, (_, default) in symbols.items()
                       if default and outermost_scope(names[n]) in own_scopes):
        faults.append(f"defined with default visibility: {name} ({names[name]})")

    for fault in faults[:200]:
        print(fault)
    if faults:
        print(f"{len(faults)} of the program's own symbols can be exported: every target is compiled with hidden "
              "visibility (cmake/Toolchain.cmake)")
        return 1
    print(f"{len(programs)} executables, {len(objects)} object files: no own symbol exported or of default "
          "visibility")
    return 0


if __name__ == "__main__":
    sys.exit(main())
