#pragma once
// One QApplication for the shell tests, with XDG folders and settings pointed
// at a temporary folder so that no test writes into the real home.
#include <QApplication>
#include <QString>

#include <functional>

QApplication &ShellApp();
QString ShellTempRoot();
// Runs the event loop until done() holds or timeoutMs passed; returns done().
bool SpinUntil(const std::function<bool()> &done, int timeoutMs = 5000);
