#!/usr/bin/env python3
"""Reads ThreadSanitizer's output and fails on races of the viewer's own code.

Debian's Qt is not instrumented: an access that Qt makes (its event queue,
its thread pool) races with nothing TSan can see. A report counts when, in
either access, the first frame that is neither the sanitizer runtime nor a
system header inlined into the caller (a QString or std::function member) is
the viewer's own code; reports whose racing accesses are both inside Qt are
listed and passed over.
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


def main():
    text = sys.stdin.read()
    sys.stdout.write(text)
    reports = text.split("WARNING: ThreadSanitizer:")[1:]
    own = 0
    for report in reports:
        sections = report.split("\n\n")
        access_stacks = [s.splitlines() for s in sections[:2]]
        tops = [first_frame(stack) for stack in access_stacks]
        if any(OWN.search(top) for top in tops):
            own += 1
            print("tsan: in the viewer's own code: " + " / ".join(t.split(" ", 1)[-1] for t in tops), file=sys.stderr)
    print(f"tsan: {len(reports)} report(s), {own} in the viewer's own code", file=sys.stderr)
    if not FINISHED.search(text):
        print("tsan: the suite did not run to its end", file=sys.stderr)
        return 1
    return 1 if own else 0


if __name__ == "__main__":
    sys.exit(main())
