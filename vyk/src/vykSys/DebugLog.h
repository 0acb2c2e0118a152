#pragma once

// Diagnostic output. Every line is formatted by the caller's format; texts end their own lines.

void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Prints "*****ERRROR**** " and the message, then ends the process with exit code -1.
[[noreturn]] void FatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));
