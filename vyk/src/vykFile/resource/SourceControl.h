#pragma once

#include "vykSys/text/String.h"

// Check-out of data files kept under source control, in development use, before the program rewrites
// them. The client program is the option "SourceControlClient" (default "p4"), run without a shell; the
// path is always one argument of its own, and never one the client could take for an option.

// Makes sure the file at path may be written. A writable or missing file needs nothing. A read-only one
// is looked up with the client ("fstat -s") and then opened for editing ("edit"); the answer is true
// only when that worked and the file is writable afterwards. Otherwise a message says why (no such
// file, outside the client view, opened by somebody else, a client that is missing or fails) and the
// answer is false.
bool CheckoutFile(const vyk::String& path);

// Runs the client's file command (such as "edit") on path. False, with a message that ends with the
// failure text, when the client cannot be run or does not end with success.
bool RunSourceControlCommand(const vyk::String& path, const char* command, const char* failureText);

// Reads the client's reply to "fstat -s" for path: prints the refusal it holds (no such file, outside
// the client view, or opened by somebody else, named by the word after the marker "otherOpen0 ") and
// answers whether it held one. Any bytes are a reply: the client's output is read as it comes.
bool ReportCheckoutRefusal(const vyk::String& path, const vyk::String& reply);
