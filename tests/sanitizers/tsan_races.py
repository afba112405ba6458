#!/usr/bin/env python3
"""Reads ThreadSanitizer's output and fails on races of the viewer's code.

Debian's Qt (and the C library, SQLite) is not instrumented: TSan sees only
what such a library does through the functions the sanitizer intercepts
(malloc, free, memcpy, pthread_*), and none of the locks Qt takes. A report
counts when

- in either access, the first frame that is neither the sanitizer runtime nor
  a system header inlined into the caller (a QString or std::function member)
  is the viewer's own code; or
- an access made on a thread other than the main one was made inside a
  library that the thread's own code called: some frame lies beneath the
  library's. Such a call must go through a hand-over of
  platform/ThreadHandover.h (its frame is the one beneath the library's), or
  the race must be on the state of a library function that keeps it under a
  lock of its own (SAFE below); anything else is a worker calling a function
  that is not thread-safe on data another thread uses.

TSan shows an access inside a library beneath the caller of the function
that called into the library; that function itself, and the library's inner
frames, are never shown. So the library frame named is the one that called
the intercepted function, and a library frame beneath it means the library
called back into instrumented code that called into the library again (a
thread's run(), an event handler). What is left is Qt's own work, ordered by
locks only Qt takes: a library access with nothing of the program beneath it
(Qt's pooled threads, the end of a QThread) and the main thread's own calls.
Those are listed by kind and passed over.
"""
import collections
import re
import sys

# Library functions that keep their own state under their own lock, as TSan
# names the frame that made an access: a race in which either access was
# made by one of them is on that state (the other access is often an
# allocation or a free of it elsewhere in the same library). Qt's thread-safe
# functions are not here: TSan never names the function the program called,
# and what Qt's queue does shows as its unnamed inner functions. A worker
# posts to Qt's queue through PostToOwner, whose own atomics TSan sees.
SAFE = {
    # glibc keeps the time zone under its own lock in localtime_r and mktime (MT-Safe), which Qt's
    # date and time conversions call on any thread.
    "tzset_internal": "the C library's time zone, under the C library's lock",
}
HANDOVER = re.compile(r"/platform/ThreadHandover\.h:\d+")

# GoogleTest's last summary line: a suite that died on the way (the sanitizer
# stops a process, exit code or not) has none.
FINISHED = re.compile(r"^\[==========\] \d+ tests? from \d+ test suites? ran\.", re.M)
OWN = re.compile(r"/(app|browse|marks|platform|report|search|export|tests|tools)/[^ ]+\.(cpp|h):\d+")
ACCESS = re.compile(r"^\s*(?:Previous )?(?:[Aa]tomic )?(?:[Rr]ead|[Ww]rite) of size \d+ at \S+ by (main thread|thread T\d+)")
FRAME = re.compile(r"^\s*#\d+ (?P<function>.*) (?P<file>\S+) \((?P<module>[^()]*?)(?:\+0x[0-9a-f]+)?\)$")


class Frame:
    def __init__(self, match):
        self.function = match["function"]
        self.file = match["file"]
        self.module = match["module"]
        self.line = match.group(0).strip()

    def runtime(self):
        return self.module.startswith("libtsan") or "libsanitizer" in self.file

    def header(self):
        return self.file.startswith("/usr/include/")

    def library(self):
        return ".so" in self.module

    def name(self):
        if self.function != "<null>":
            return self.function.split("(")[0]
        return f"<unnamed> ({self.module})"

    def where(self):
        return f"{self.function.split('(')[0]} {self.file}"


def shown(stack):
    """The frames of an access without the sanitizer's own."""
    frames = [Frame(match) for match in map(FRAME.match, stack) if match]
    return [frame for frame in frames if not frame.runtime()]


def classify(report):
    """Returns (counts, why) for one report; why names the frames."""
    accesses = []
    for section in report.split("\n\n"):
        lines = section.splitlines()
        heads = [i for i, line in enumerate(lines) if ACCESS.match(line)]
        if heads:
            accesses.append((ACCESS.match(lines[heads[0]]).group(1), shown(lines[heads[0] + 1:])))
    # A system header's frame (a QString or std::function member inlined
    # into the caller) stands for the code it was compiled into.
    for thread, frames in accesses:
        top = next((frame for frame in frames if not frame.header()), None)
        if top and OWN.search(top.line):
            return True, "in the viewer's own code: " + top.where()
    made_by = {frames[0].name() for thread, frames in accesses if frames and frames[0].library()}
    safe = sorted(made_by & SAFE.keys())
    passed = []
    for thread, frames in accesses:
        if thread == "main thread" or not frames or not frames[0].library():
            continue
        made, beneath = frames[0], frames[1:]
        caller = next((frame for frame in beneath if not frame.header()), beneath[0] if beneath else None)
        if not caller:
            passed.append(f"{made.name()} inside the library, nothing of the program beneath")
        elif not caller.library() and HANDOVER.search(caller.line):
            passed.append(f"{made.name()} under the hand-over {caller.name().split('<')[0]}")
        elif safe:
            passed.append(f"{made.name()} on the state of {safe[0]}: {SAFE[safe[0]]}")
        else:
            return True, (f"{thread} called into the library from its own code; access in {made.name()}; "
                          f"beneath: {caller.where()}")
    return False, "; ".join(dict.fromkeys(passed)) or "made on the main thread or with no stack"


def main():
    text = sys.stdin.read()
    sys.stdout.write(text)
    reports = text.split("WARNING: ThreadSanitizer:")[1:]
    counted = 0
    passed = collections.Counter()
    for report in reports:
        counts, why = classify(report)
        if counts:
            counted += 1
            print("tsan: counts: " + why, file=sys.stderr)
        else:
            passed[why] += 1
    for why, times in sorted(passed.items()):
        print(f"tsan: passed over {times}x: {why}", file=sys.stderr)
    print(f"tsan: {len(reports)} report(s), {counted} counted", file=sys.stderr)
    if not FINISHED.search(text):
        print("tsan: the suite did not run to its end", file=sys.stderr)
        return 1
    return 1 if counted else 0


if __name__ == "__main__":
    sys.exit(main())
