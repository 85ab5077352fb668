#!/usr/bin/env python3
"""Fails, listing them, when shipped sources dispatch by a `switch` over command, message or DISPID ids.

Such a dispatch is a table of DispatchRow (platform/dispatch/DispatchTable.h) instead: keyed by the named
ids, its order checked while compiling, one place to read what each id does.

A switch counts as a dispatch when
  - its controlling expression is a message, command, DISPID, operation, action or member id: the last
    name in it is one of NAMES below (`message`, `row.action`, `static_cast<UINT>(command)`, ...), or it
    reads GetCommandId() or a word of wParam; or
  - one of its case labels is a named id of those kinds: a command or control id (ID_..., IDOK, IDCANCEL,
    ...), a window message (WM_..., BM_..., CB_..., PSM_...), a DISPID (DISPID_...), a system command
    (SC_...), a command of the communication vocabularies or the frame's and DTMs' own (kCmd..., kVcs...,
    kDcs..., kProxy..., kOp..., kSys...), or an enumerator of an enum naming commands, messages, operations,
    actions or the framework's members (CommandAction::..., FrameworkMember::..., Operation::...).
Every other switch (over a state, a width, a data type, a kind of value) passes.

Usage: CheckDispatchSwitches.py <folder or file>... [--exclude <path fragment>]...
Folders are searched for .h, .hpp, .cpp and .cc files; paths with a fragment given to --exclude (and
every tests/ folder) are passed over.
"""
import os
import re
import sys

NAMES = {
    "msg", "umsg", "nmsg", "message", "cmd", "ncmd", "command", "commandid", "ncommandid", "id", "nid",
    "dispid", "dispidmember", "operation", "opcode", "action", "member", "functionid",
}
LABEL = re.compile(
    r"^(?:"
    r"ID[A-Z]*_\w+|IDOK|IDCANCEL|IDABORT|IDRETRY|IDIGNORE|IDYES|IDNO|IDCLOSE|IDHELP"
    r"|(?:WM|BM|BN|CB|CBN|LB|LBN|EM|EN|DM|PSM|PSN|TCM|TCN|TVM|TVN|LVM|LVN|SBM|STM|UDM|UDN|TBM|HDM|TTM|PBM|NM)_\w+"
    r"|DISPID_\w+|SC_\w+"
    r"|k(?:Cmd|Vcs|Dcs|Ecat|Proxy|Op|Sys|Command|Message|Dispid)[A-Z0-9]\w*"
    r"|(?:\w+::)*\w*(?:Action|Command|Message|Operation|Member)::\w+"
    r")$")
SOURCE = (".h", ".hpp", ".cpp", ".cc")


LITERALS = re.compile(r"""//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*'""",
                      re.DOTALL)


def strip(text):
    """The text with comments, string and character literals blanked (line breaks kept)."""
    return LITERALS.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def closing(text, at, opening, close):
    """The index just past the bracket that closes the one at `at`; -1 when it never closes."""
    depth = 0
    for i in range(at, len(text)):
        if text[i] == opening:
            depth += 1
        elif text[i] == close:
            depth -= 1
            if depth == 0:
                return i + 1
    return -1


def labels(body):
    """The case labels of a switch body, without those of switches nested in it."""
    found = []
    i = 0
    for m in re.finditer(r"\bswitch\s*\(|\bcase\b([^:]|::)*?:(?!:)", body):
        if m.start() < i:
            continue
        if m.group(0).startswith("switch"):
            paren = body.find("(", m.start())
            after = closing(body, paren, "(", ")")
            brace = body.find("{", after)
            i = closing(body, brace, "{", "}") if after > 0 and brace >= 0 else len(body)
            continue
        found.append(m.group(0)[4:-1].strip())
    return found


def last_name(expression):
    names = re.findall(r"[A-Za-z_]\w*", re.sub(r"<[^<>]*>", "", expression))
    names = [name for name in names if name not in ("static_cast", "const", "unsigned", "int")]
    return names[-1] if names else ""


def dispatch_reason(expression, case_labels):
    name = last_name(expression).lower()
    name = name[2:] if name.startswith("m_") else name
    if re.search(r"\bGetCommandId\s*\(", expression):
        return "over GetCommandId()"
    if re.search(r"\bwParam\b", expression):
        return "over wParam"
    if name in NAMES:
        return "over '" + expression.strip() + "'"
    for label in case_labels:
        if LABEL.match(label.replace(" ", "")):
            return "with the named id '" + label + "'"
    return None


def check(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    if "switch" not in text:
        return []
    text = strip(text)
    problems = []
    for m in re.finditer(r"\bswitch\s*\(", text):
        paren = text.find("(", m.start())
        after = closing(text, paren, "(", ")")
        if after < 0:
            continue
        brace = text.find("{", after)
        end = closing(text, brace, "{", "}") if brace >= 0 else -1
        if end < 0:
            continue
        reason = dispatch_reason(text[paren + 1:after - 1], labels(text[brace + 1:end - 1]))
        if reason:
            line = text.count("\n", 0, m.start()) + 1
            problems.append(f"{path}:{line}: switch {reason}")
    return problems


def sources(paths, excluded):
    for path in paths:
        if os.path.isfile(path):
            yield path
            continue
        for root, dirs, files in os.walk(path):
            dirs[:] = sorted(d for d in dirs if d != "tests")
            for name in sorted(files):
                full = os.path.join(root, name)
                if name.endswith(SOURCE) and not any(fragment in full for fragment in excluded):
                    yield full


def main(argv):
    paths, excluded = [], []
    args = iter(argv)
    for arg in args:
        if arg == "--exclude":
            excluded.append(next(args, ""))
        else:
            paths.append(arg)
    if not paths:
        print(__doc__.strip().splitlines()[0])
        return 2
    problems = [p for source in sources(paths, excluded) for p in check(source)]
    if problems:
        print("Dispatch by switch over command, message or DISPID ids (make it a table of DispatchRow, "
              "platform/dispatch/DispatchTable.h):")
        print("\n".join("  " + p for p in problems))
        return 1
    print("no switch dispatches by command, message or DISPID ids")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
