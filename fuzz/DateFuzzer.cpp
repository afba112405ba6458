// Report date texts of any content: a finite day number and its text, with
// no undefined behaviour on the way, and the byte reader agreeing.
#include "browse/uReportDate.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const double day = ParseReportDate(text);
    if (!std::isfinite(day)) {
        std::fprintf(stderr, "date fuzzer: no finite day number\n");
        std::abort();
    }
    // The loaders read the column's bytes: the same text, the same day.
    const double fromBytes = ParseReportDate(reinterpret_cast<const char *>(data), static_cast<int>(size));
    if (fromBytes != day) {
        std::fprintf(stderr, "date fuzzer: the byte reader differs\n");
        std::abort();
    }
    // Back to a date and a text, as the file list shows it.
    (void)FromDayNumber(day);
    (void)DateTimeText(day);
    return 0;
}
