#!/usr/bin/env python3
"""Reads ThreadSanitizer's output and fails on races of the viewer's own code.

Debian's Qt is not instrumented: an access that Qt makes (its event queue,
its thread pool) races with nothing TSan can see. A report counts when, in
either access, the first frame that is neither the sanitizer runtime nor a
system header inlined into the caller (a QString or std::function member) is
the viewer's own code, and also when a worker's access is made inside Qt
called by the viewer's code on that worker: what a worker does through Qt
with data the main thread owns is the viewer's doing. Reports whose racing
accesses are inside Qt on Qt's own threads, or on the main thread, are listed
and passed over.
"""
import re
import sys

# GoogleTest's last summary line: a suite that died on the way (the sanitizer
# stops a process, exit code or not) has none.
FINISHED = re.compile(r"^\[==========\] \d+ tests? from \d+ test suites? ran\.", re.M)
OWN = re.compile(r"/(app|browse|marks|platform|report|search|export|tests|tools)/[^ ]+\.(cpp|h):\d+")


def first_frame(stack):
    for line in stack:
        line = line.strip()
        if not line.startswith("#") or "libtsan.so" in line or "libsanitizer" in line or " /usr/include/" in line:
            continue
        return line
    return ""


def frames(stack):
    return [line.strip() for line in stack if line.strip().startswith("#")]


def by_worker(stack):
    """Whether the access was made on a thread other than the main one."""
    return bool(stack) and " by thread T" in stack[0] and " by main thread" not in stack[0]


def worker_through_own_code(stack):
    """A worker's access inside Qt that the viewer's code on that worker called."""
    if not by_worker([line for line in stack if " by " in line][:1]):
        return ""
    top = first_frame(stack)
    if not top or OWN.search(top):
        return ""
    for line in frames(stack):
        if OWN.search(line):
            return line
    return ""


def main():
    text = sys.stdin.read()
    sys.stdout.write(text)
    reports = text.split("WARNING: ThreadSanitizer:")[1:]
    own = 0
    for report in reports:
        sections = report.split("\n\n")
        access_stacks = [s.splitlines() for s in sections[:2]]
        tops = [first_frame(stack) for stack in access_stacks]
        callers = [worker_through_own_code(stack) for stack in access_stacks]
        if any(OWN.search(top) for top in tops):
            own += 1
            print("tsan: in the viewer's own code: " + " / ".join(t.split(" ", 1)[-1] for t in tops), file=sys.stderr)
        elif any(callers):
            own += 1
            caller = next(c for c in callers if c)
            print("tsan: inside Qt, called by the viewer's code on a worker: " + caller.split(" ", 1)[-1] +
                  " / " + " / ".join(t.split(" ", 1)[-1] for t in tops), file=sys.stderr)
    print(f"tsan: {len(reports)} report(s), {own} in the viewer's own code", file=sys.stderr)
    if not FINISHED.search(text):
        print("tsan: the suite did not run to its end", file=sys.stderr)
        return 1
    return 1 if own else 0


if __name__ == "__main__":
    sys.exit(main())
