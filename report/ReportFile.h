#pragma once
// Checking a chosen report file and inflating a compressed one, without any
// window: the caller turns the outcomes into its messages.
#include <QString>
#include <functional>

// Runs the version query once on a check connection of its own. *notAReport
// is set when the query cannot be compiled: the file is no SQLite database,
// has no information table, or names no file (nothing is created then).
// Returns the version read as an integer, 0 when there is no "version" row.
int ProbeReportVersion(const QString &path, bool *notAReport);

// True when the version query compiles on the file.
bool IsReportDatabase(const QString &path);

enum class InflateOutcome {
    Inflated,         // the file now holds the inflated data
    CannotOpen,       // the file cannot be read, or no temporary file can be made beside it
    NotZlibOrCorrupt, // no zlib stream, a corrupt or truncated one, or data after its end
    WriteFailed,      // writing, flushing or replacing failed (a full disk, for instance)
    Refused,          // the inflated data did not pass the caller's check
};

// Decides on the inflated data before it replaces the file.
using InflatedCheck = std::function<bool(const QString &inflatedPath)>;

// Block size of the inflated data read from the zlib stream.
inline constexpr int kInflateBlockSize = 1000;

// Inflates a zlib stream (RFC 1950) in place. The data goes to a temporary
// file with a unique name beside the file, is flushed to disk, and only then
// replaces the file with one rename. On every failure the file is left as it
// was and the temporary file is removed.
InflateOutcome InflateReportInPlace(const QString &path, const InflatedCheck &accept = {});

enum class ReportCheckOutcome {
    Accepted,               // a report of version 1
    AcceptedVersionWarning, // a report whose "version" is not 1 or missing: warn, then open it
    AlreadyOpen,            // the report that is open now; nothing changes
    CannotOpen,             // no report, neither plain nor compressed; the file is left as it was
};

// Runs the inflation; the main window passes one that works behind its busy window.
using ReportInflater =
    std::function<InflateOutcome(const QString &path, const InflatedCheck &accept)>;

// Decides whether path may become the open report. A compressed report is
// inflated in place on the way (only when its data is a report database).
// why (may be null) receives, for CannotOpen, what is wrong with the file
// in one Russian sentence.
ReportCheckOutcome EvaluateReportFile(const QString &path, const QString &currentPath,
                                      bool hasMainConnection,
                                      const ReportInflater &inflate = {}, QString *why = nullptr);
