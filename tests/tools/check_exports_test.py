#!/usr/bin/env python3
"""What tests/tools/check_exports.py takes for the program's own symbols: whatever the program defines out of
line, and an inline function or a template's instance only where its name starts a scope with one of the
program's own names (Page, and std::vector<Page*> as well); a library's template over the library's own types,
which the program's objects define as well, is not (a member named like one of ours does not count either). A class
the sources define is the program's own even where no member of it is defined out of line."""
import importlib.util
import sys

spec = importlib.util.spec_from_file_location("check_exports", sys.argv[1])
check = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check)

STRONG = ["Page::~Page()", "vtable for Page", "typeinfo for Page", "futures::detail::Watcher::run()",
          "readPdfText(QString const&)", "non-virtual thunk to FormPage::~FormPage()",
          "std::hash<Money>::operator()(Money const&) const", "insert(QString const&)",
          "guard variable for kDefaults", "void applyTheme<QWidget>(QWidget*)"]
SCOPES = {"Page", "futures", "readPdfText", "FormPage", "insert", "kDefaults", "applyTheme"}
CASES = [
    ("Page::~Page()", True, True),
    ("Page::~Page()", False, True),
    ("typeinfo name for Page", False, True),
    ("std::vector<Page*, std::allocator<Page*> >::_M_realloc_insert(Page* const&)", False, True),
    ("QtPrivate::QMetaTypeInterfaceWrapper<FormPage*>::metaType", False, True),
    ("void futures::detail::watch<int, Lambda>(QFuture<int>, QObject*, Lambda)", False, True),
    ("std::vector<int, std::allocator<int> >::_M_realloc_insert(int const&)", False, False),
    ("QList<QString>::insert(long long, QString const&)", False, False),
    ("std::hash<QString>::operator()(QString const&) const", False, False),
    ("typeinfo for std::exception", False, False),
    ("nlohmann::json_abi_v3_11_2::basic_json<>::~basic_json()", False, False),
]

# A source's own names: what it defines at its outermost level, a class whose members are all inline among them.
SOURCE = """
namespace Poppler { class Page; }
template <class T> struct Box { class Inner {}; };
struct PositionedWord { bool operator==(const PositionedWord &) const = default; }; // struct Comment {};
class Forward;
namespace billread::rows { struct Row {}; }
enum class WordGap : quint8 { none };
const char *text = "struct Quoted {";
namespace { struct Hidden {}; }
"""
DECLARED = {"Poppler", "Box", "PositionedWord", "billread", "WordGap"}

faults = []
declared = check.declared_scopes(SOURCE)
if declared != DECLARED:
    faults.append(f"declared: {sorted(declared)}, expected {sorted(DECLARED)}")
inline_only = check.own_scopes_of([], declared)
for demangled in ("PositionedWord::operator==(PositionedWord const&) const",
                  "QList<PositionedWord>::emplaceBack(PositionedWord&&)"):
    if not check.is_own(demangled, False, inline_only) or check.outermost_scope(demangled) is None:
        faults.append(f"{demangled}: not the program's own")
if check.outermost_scope("PositionedWord::operator==(PositionedWord const&) const") not in inline_only:
    faults.append("an inline member of an all-inline class is not checked for its visibility")
scopes = check.own_scopes_of(STRONG)
if scopes != SCOPES:
    faults.append(f"own scopes: {sorted(scopes)}, expected {sorted(SCOPES)}")
for demangled, strong, expected in CASES:
    if check.is_own(demangled, strong, scopes) != expected:
        faults.append(f"{demangled} (strong: {strong}): own {not expected}, expected {expected}")
print("\n".join(faults) or f"{len(CASES)} cases")
sys.exit(1 if faults else 0)
