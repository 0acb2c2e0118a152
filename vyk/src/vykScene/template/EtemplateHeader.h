#pragma once

#include "vykScene/template/TemplateValue.h"
#include "vykSys/containers/Map.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

class FileBuffer;
class StructImage;
struct PointerFixup;

// One type an etemplate header declares: a struct or class with its fields, or an enum with its
// enumerators (kind 10, numbered by position). Field names are kept as cleaned by the parser.
struct EtemplateStruct {
    struct Field {
        TemplateValue descriptor;
        String desc;
    };

    String name;
    Array<String> fieldNames;
    Map<String, Field> fields;
    bool isEnum = false;
};

// The declared types by lower-cased name; a later declaration of a name replaces the earlier one.
using EtemplateStructTable = Map<String, EtemplateStruct>;

// The etemplate headers: the C-like files that declare the init-data ("Intro.h") and tune ("Tune.h")
// layouts of each creature class, where they are found, how their includes are spliced in and how they
// are parsed into a struct table. The source directory and the once-per-run caution are the service's.
class EtemplateHeader : public Service<EtemplateHeader, AllocKind::Region, "EtemplateHeader"> {
public:
    // Includes nested deeper than this end the load: a header that includes itself would never end.
    static constexpr int32_t kMaxIncludeDepth = 16;
    // Includes one load splices at the most: files that each include the next several times would
    // otherwise multiply the text past any memory within the depth.
    static constexpr int32_t kMaxIncludes = 256;
    static constexpr uint32_t kStreamedFileReference = 5;

    // The game's data path followed by "src/etemplates/", kept once known.
    const String& SourceDirectory();
    // The source directory, the class's behaviour name (else the class name) and "Intro.h" or "Tune.h";
    // the common-folder form when only that one can be fetched.
    String IntroPath(const String& className);
    String TunePath(const String& className);
    // The path with its directory cut after the piece "Tessivar" and "/common/etemplates" appended.
    static String CommonFallbackPath(const String& path);

    // The header's text with its includes spliced in; false (text empty) when the header or an include
    // cannot be had. Each file read is recorded as a streamed-file reference when record is set.
    bool Load(const String& path, String& text, ResourceReferences* references, bool record);
    bool Include(const String& path, String& text, ResourceReferences* references, bool record);
    // Fills the table; false when a declaration was in error (the rest is still parsed).
    bool Parse(const String& text, EtemplateStructTable& table);

    // The image of the header's root struct (named after its base file name) built from the values; an
    // empty image when the header cannot be loaded.
    StructImage BuildImage(const String& headerPath, TemplateValues& values, ResourceReferences* references,
                           bool record, Array<PointerFixup>* fixups);

    bool CautionShown() const { return m_cautionShown; }

private:
    String PathFor(const String& className, const char* suffix);
    // The buffer of the path, or null when there is no loader or no such file.
    static FileBuffer* Fetch(const String& path);
    // The path, else its common-folder form when only that one can be fetched; empty when neither can.
    static String FindWithFallback(const String& path);
    void ShowCautionOnce();

    String m_sourceDirectory;
    String m_dataPath;
    bool m_cautionShown = false;
};

} // namespace vyk
