#include "vykFile/resource/SourceControl.h"

#include "platform/files/HostFiles.h"
#include "platform/process/CommandRunner.h"
#include "vykSys/debug/Options.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/PathName.h"
#include "vykSys/text/TextTools.h"

#include <cstring>

using vyk::CommandStatus;
using vyk::String;

namespace {

// The replies of the client's fstat that refuse a check-out, in the order they are tested.
constexpr const char* kNoSuchFile = "no such file";
constexpr const char* kNotInClientView = "not in client view";
// Followed by the name of the user who has the file open.
constexpr const char* kOtherOpen = "otherOpen0 ";

constexpr const char* kClientOption = "SourceControlClient";
constexpr const char* kDefaultClient = "p4";

String ClientProgram()
{
    return Args::GetString(kClientOption, String::FromText(kDefaultClient));
}

bool IsReadOnly(const String& path)
{
    // Parsed first, so that a path written with backslashes names the same file.
    PathName name;
    name.Parse(path);
    return vyk::HostFiles::IsReadOnly(name.GetFullPath());
}

// The path as the client's argument: a name that starts with '-' would be read as an option, so it is
// given as the same file below the current folder.
String PathArgument(const String& path)
{
    if (!path.IsEmpty() && path[0] == '-')
        return String::FromText("./") + path;
    return path;
}

// Why a command did not succeed, for a message: the failed call, the exit status or the signal.
String Outcome(const CommandStatus& status)
{
    String text;
    if (status.failedCall)
        text.Format(256, "%s: %s", status.failedCall, strerror(status.error));
    else if (status.exited)
        text.Format(64, "exit status %d", status.exitCode);
    else
        text.Format(64, "ended by signal %d", status.signal);
    return text;
}

// The client's reply as one trimmed text for a message.
String Reply(String output)
{
    TrimWhitespace(output);
    return output;
}

// The user named right after the marker: up to the first white space or the end of the reply.
String UserAfter(const String& reply, uint32_t marker)
{
    uint32_t start = marker + static_cast<uint32_t>(strlen(kOtherOpen));
    uint32_t end = reply.FindFirstOfCText(" \t\r\n", start);
    if (end == String::kNotFound)
        end = reply.Length();
    return String::Substring(reply, start, end - start);
}

} // namespace

bool ReportCheckoutRefusal(const String& path, const String& reply)
{
    if (reply.FindCText(kNoSuchFile, 0) != String::kNotFound) {
        DebugPrint("Checkout failed - no such file, %s\n", path.CText());
        return true;
    }
    if (reply.FindCText(kNotInClientView, 0) != String::kNotFound) {
        DebugPrint("Checkout failed - file %s is not in your perforce client view\n", path.CText());
        return true;
    }
    uint32_t marker = reply.FindCText(kOtherOpen, 0);
    if (marker != String::kNotFound) {
        DebugPrint("Checkout failed - file %s is already open for edit by %s. You may still go to Perforce "
                   "and check the file out manually if you are sure that's the right thing to do.\n",
                   path.CText(), UserAfter(reply, marker).CText());
        return true;
    }
    return false;
}

bool RunSourceControlCommand(const String& path, const char* command, const char* failureText)
{
    String client = ClientProgram();
    String file = PathArgument(path);
    const char* arguments[] = {client.CText(), command, file.CText(), nullptr};
    String output;
    CommandStatus status;
    if (vyk::RunCommandCaptured(arguments, output, status) && status.Succeeded())
        return true;
    DebugPrint("RunSourceControlCommand: '%s %s' failed for '%s' (%s): %s; %s\n", client.CText(), command,
               path.CText(), Outcome(status).CText(), Reply(output).CText(), failureText);
    return false;
}

bool CheckoutFile(const String& path)
{
    if (!IsReadOnly(path))
        return true;

    String client = ClientProgram();
    if (client.IsEmpty()) {
        DebugPrint("CheckoutFile: no source-control client is set (option '%s') to check out '%s'\n",
                   kClientOption, path.CText());
        return false;
    }
    String file = PathArgument(path);
    const char* arguments[] = {client.CText(), "fstat", "-s", file.CText(), nullptr};
    String output;
    CommandStatus status;
    if (!vyk::RunCommandCaptured(arguments, output, status) && !status.started) {
        DebugPrint("CheckoutFile: could not run the source-control client '%s' for '%s': %s\n", client.CText(),
                   path.CText(), Outcome(status).CText());
        return false;
    }
    if (ReportCheckoutRefusal(path, output))
        return false;
    if (!status.Succeeded()) {
        DebugPrint("CheckoutFile: the source-control client '%s' could not look up '%s' (%s): %s\n",
                   client.CText(), path.CText(), Outcome(status).CText(), Reply(output).CText());
        return false;
    }

    if (!RunSourceControlCommand(path, "edit", "please check out the file manually."))
        return false;
    if (IsReadOnly(path)) {
        DebugPrint("CheckoutFile: '%s' is still read-only after '%s edit'; please check out the file manually.\n",
                   path.CText(), client.CText());
        return false;
    }
    return true;
}
