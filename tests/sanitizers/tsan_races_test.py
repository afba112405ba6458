#!/usr/bin/env python3
"""The classifier of tsan_races.py on reports cut down from real runs."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tsan_races  # noqa: E402

MEMMOVE = "    #0 memmove ../../../../src/libsanitizer/sanitizer_common/sanitizer_common_interceptors.inc:810 (libtsan.so.2+0x5dc76)\n"
REALLOC = "    #0 realloc ../../../../src/libsanitizer/tsan/tsan_interceptors_posix.cpp:680 (libtsan.so.2+0x4302f)\n"
FREE = "    #0 free ../../../../src/libsanitizer/tsan/tsan_interceptors_posix.cpp:706 (libtsan.so.2+0x47e82)\n"
QUEUE = "    #1 <null> <null> (libQt6Core.so.6+0x1edc4c)\n"
GROW = "    #1 QArrayData::reallocateUnaligned(QArrayData*, void*, long long, long long, QArrayData::AllocationOption) <null> (libQt6Core.so.6+0x1f7367)\n"
THREAD_START = "    #3 <null> <null> (libQt6Core.so.6+0x2592e4)\n"
INLINED = "    #2 std::function<void ()>::operator()() const /usr/include/c++/12/bits/std_function.h:591 (kiln_app_tests+0x1c7a03)\n"
TZSET = "    #1 tzset_internal time/tzset.c:401 (libc.so.6+0xc5168)\n"
NAME_INDEX = "    #2 BuildNameIndex(QString const&) ../../search/uNameIndex.cpp:686 (kiln_app_tests+0x226f00)\n"
RUN_JOB = "    #2 RunJob(TWaitForm*, QThread*) ../../platform/WorkerThread.cpp:63 (kiln_app_tests+0x2b11d9)\n"


def report(worker_frames, main_frames=MEMMOVE + QUEUE + RUN_JOB):
    # The worker's access comes first, right under the warning's own line.
    return (" data race (pid=1808)\n  Write of size 8 at 0x7ba400002d88 by thread T4:\n" + worker_frames +
            "\n  Previous write of size 8 at 0x7ba400002d88 by main thread:\n" + main_frames + "\n  Thread T4 'TAddingThread' (tid=1823, running) created by main thread at:\n"
            "    #0 pthread_create ../../../../src/libsanitizer/tsan/tsan_interceptors_posix.cpp:1001 (libtsan.so.2+0x5e686)\n")


class Classify(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("the worker's own code made the access", True, "own code",
             "    #0 TDirectoryList::Set ../../browse/uDirectoryList.cpp:40 (kiln_app_tests+0x1234)\n" + THREAD_START),
            ("a worker's call into QString on shared text", True, "reallocateUnaligned",
             REALLOC + GROW + INLINED + "    #3 TAddingThread::Execute() ../../browse/utAddingFiles.cpp:62 (kiln_app_tests+0x24e9ac)\n"),
            ("a call from run() itself shows only Qt's thread start beneath", True, "libQt6Core",
             MEMMOVE + QUEUE + THREAD_START),
            ("the queue reached through the hand-over", False, "PostToOwner",
             MEMMOVE + QUEUE + "    #2 PostToOwner<TWaitForm::LayoutText()::<lambda()> > ../../platform/ThreadHandover.h:109 (kiln_app_tests+0x2b9dd2)\n"
             "    #3 TWaitForm::LayoutText() ../../platform/ufWaitForm.cpp:121 (kiln_app_tests+0x2bb934)\n"),
            ("the C library's time zone, under its own lock", False, "tzset_internal", FREE + TZSET + NAME_INDEX),
            ("the time zone's copy, freed by the main thread's time zone", False, "tzset_internal",
             REALLOC + "    #1 __GI___strdup string/strdup.c:42 (libc.so.6+0x9e9a9)\n" + NAME_INDEX, FREE + TZSET + RUN_JOB),
            ("Qt's own thread with nothing of the program beneath", False, "nothing of the program",
             "    #0 operator delete(void*, unsigned long) ../../../../src/libsanitizer/tsan/tsan_new_delete.cpp:150 (libtsan.so.2+0x86c3d)\n"
             "    #1 <null> <null> (libQt6Gui.so.6+0x533fed)\n"),
        ]
        for name, counts, named, *frames in cases:
            with self.subTest(name):
                result, why = tsan_races.classify(report(*frames))
                self.assertEqual(result, counts, why)
                self.assertIn(named, why)


if __name__ == "__main__":
    unittest.main()
