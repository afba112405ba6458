#pragma once
// Helper processes without fork: the suite's own program started again as
// "PROGRAM --kiln-child NAME ARG...", which the test main hands to the
// function registered under NAME instead of running the tests. A test can
// then kill such a process at any moment, on Windows as on Linux.
#include <QString>
#include <QStringList>

namespace testchild {

using Main = int (*)(const QStringList &args);

// At namespace scope in a test file:
//   const bool kRegistered = testchild::Register("name", &Function);
bool Register(const char *name, Main main);

// The suite's program, and the arguments that start child name with args.
QString Program();
QStringList Arguments(const QString &name, const QStringList &args);

// For the test main, first thing: runs the child argv asks for and gives its
// exit code, or kNotAChild.
constexpr int kNotAChild = -1000;
int RunIfAsked(int argc, char **argv);

} // namespace testchild
