/*
 * Parses the report maker's command line into SampleReportOptions and supplies the usage text; the
 * parse starts from the defaults already held in the struct. Each option is --name value or
 * --name=value, except --help, -h and --compress, which take none. Each value is checked as it is
 * read. The checks that need every option, a required --out and an ID range that fits, run at the
 * end unless help was asked for.
 */
#include "tools/ReportGenerator.h"

#include <charconv>
#include <limits>

namespace {

// Accepts only a whole, non-empty decimal number that fits T: 12x, +5 and out-of-range values all
// fail.
template <typename T>
bool ParseNumber(const std::string &text, T &value) {
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

constexpr int64_t kMaxRows = 100'000'000;

} // namespace

const char *SampleReportUsage() {
    return "usage: kiln-make-report --out FILE [--rows N] [--seed S] [--version V]"
           " [--id-base B] [--compress]\n"
           "  --rows N     entries in struct_drive_table (default 1000)\n"
           "  --seed S     the same seed gives the same report (default 1)\n"
           "  --version V  value of the \"version\" fact (default 1)\n"
           "  --id-base B  ID_FILE of the first entry (default 1)\n"
           "  --compress   write the database as one zlib stream\n";
}

bool ParseSampleReportArgs(const std::vector<std::string> &args, SampleReportOptions &o,
                           std::string &error) {
    // A repeated option overwrites the earlier value, since each occurrence assigns the field
    // again.
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        // Only a token that starts with -- is split, and at its first =, so --out=a=b.db gives out
        // the value a=b.db; a value taken from the next token is never split.
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            hasValue = true;
        }
        if (name == "--help" || name == "-h") {
            o.help = true;
            continue;
        }
        // --compress=yes is not taken as the flag; it falls through to the unknown-option error.
        if (name == "--compress" && !hasValue) {
            o.compress = true;
            continue;
        }
        if (name != "--rows" && name != "--seed" && name != "--out" && name != "--version" &&
            name != "--id-base") {
            error = "unknown option: " + args[i];
            return false;
        }
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                error = "missing value for " + name;
                return false;
            }
            value = args[++i];
        }
        bool ok = true;
        if (name == "--rows")
            ok = ParseNumber(value, o.rows) && o.rows >= 0 && o.rows <= kMaxRows;
        else if (name == "--seed")
            ok = ParseNumber(value, o.seed);
        else if (name == "--version")
            ok = ParseNumber(value, o.version);
        else if (name == "--id-base")
            ok = ParseNumber(value, o.idBase) && o.idBase > 0;
        else
            ok = !(o.out = value).empty();
        if (!ok) {
            error = "bad value for " + name + ": " + value;
            return false;
        }
    }
    if (o.help)
        return true;
    if (o.out.empty()) {
        error = "--out FILE is required";
        return false;
    }
    // Rows get IDs idBase through idBase + rows - 1, so idBase + rows must fit in int64; rows is
    // already at most 100,000,000 here, and idBase is positive.
    if (o.idBase > std::numeric_limits<int64_t>::max() - o.rows) {
        error = "--id-base too large for the number of rows";
        return false;
    }
    return true;
}
