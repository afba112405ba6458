#pragma once
// This process and others on this computer: who runs the viewer, and
// whether a process that a lock file names is still there.
#include <QString>
#include <QtGlobal>

qint64 CurrentProcessId();
// The name the user logged on with; empty when the system does not say.
QString CurrentUserName();
// The computer's name as other computers see it.
QString CurrentHostName();
// Whether a process with that id runs on this computer now (another user's
// included). A process this one may not look at counts as running.
bool ProcessAlive(qint64 pid);
