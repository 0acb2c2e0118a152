#pragma once

#include "vykScript/parser/TextOut.h"

namespace vyk {

class PackageSource;

// The writer of script source files and package manifests: the multi-line TextOut with the forms
// that only source text has, assignments written with "set" and open values written as "?<" type,
// optional name ">?", so that everything it writes reads back as the same model.
class SourceTextOut : public TextOut {
public:
    SourceTextOut(String& output, int32_t depth, const char* lineEnd) : TextOut(output, depth, lineEnd) {}

    // Appends the package's manifest text to the output: its flags, the packages it refers to and its
    // script files, relative to the manifest's folder. A script without a file is given one named after
    // it beside the manifest. With writeFiles, every script file is written as well through the default
    // file system (its text and a zero byte); a file that cannot be written is reported in the debug
    // log, and the manifest still names it.
    void WritePackage(const PackageSource& package, bool writeFiles);

    void VisitAssignment(StAssignment* node) override;
    void VisitUnknown(ExUnknown* node) override;
};

} // namespace vyk
