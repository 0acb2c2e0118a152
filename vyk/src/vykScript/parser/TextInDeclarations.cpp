// The text reader's declaration parser: script and type declarations with their members, method
// prototypes and bodies, and states; and the reading of a script file's declarations into a package.

#include "vykScript/parser/TextIn.h"

#include "vykScript/core/ScriptManager.h"
#include "vykScript/core/ScriptToken.h"
#include "vykScript/source/LookupSteps.h"
#include "vykScript/source/MemberSrc.h"
#include "vykScript/source/PackageSource.h"
#include "vykScript/source/ScriptSource.h"
#include "vykScript/source/Statement.h"

namespace vyk {

namespace {

// The modifiers a method may carry: const is not among them.
constexpr int32_t kMethodModifiers = kModNative | kModFinal | kModPrivate | kModGroup | kModComment | kModProtected;

// The keywords of a member header and the modifier each adds.
struct ModifierWord {
    int32_t token;
    int32_t modifier;
};

// Group and doc comment are absent from this table because each brings a value along, a group name
// or a text, so ParseMemberFlags handles them separately.
constexpr ModifierWord kModifierWords[] = {
    {kTokenNative, kModNative}, {kTokenPrivate, kModPrivate}, {kTokenFinal, kModFinal},
    {kTokenConst, kModConst},   {kTokenProtected, kModProtected},
};

const char kOnlyMethodsInType[] = "Only function/sequence declarations are allowed in native type.";

bool IsMethodKeyword(int32_t code)
{
    return code == kTokenFunction || code == kTokenEvent || code == kTokenSequence;
}

ScriptName NameOf(int32_t tokenValue) { return ScriptName::FromWord(static_cast<uint32_t>(tokenValue)); }

} // namespace

ScriptName TextIn::DefaultStateName()
{
    return {static_cast<uint16_t>(kTokenDefault), WordId(m_defaultWordId, "Default")};
}

// Reads declarations one after another until only spaces and comments are left. The first failing
// declaration ends the reading with false, but the scripts added before it stay in the package.
bool TextIn::ParseScripts(PackageSource* package)
{
    Token skipped;
    // Blanks and comments must go before AtEnd is asked: a file holding only comments would
    // otherwise enter the loop and fail for want of a declaration.
    SkipSpaceAndComments(skipped.code, skipped.value, true);
    while (!AtEnd()) {
        RefCountPtr<ScriptSource> script = ParseFile();
        if (!script) {
            String message = String::FromText("Error parsing script file");
            if (m_sourceFile >= 0) {
                message.AppendCText(" \"");
                message += ScriptManager::Instance()->GetFilePath(m_sourceFile);
                message.AppendCText("\"");
            }
            message.AppendCText(".");
            return Error(message.CText());
        }
        package->AddScript(script.Get());
        SkipSpaceAndComments(skipped.code, skipped.value, true);
    }
    return true;
}

// One call reads a single script or type declaration, not a whole file; ParseScripts calls it
// again for the next one. The new script arrives through CurrentScript(), which
// ParseTypeDeclaration sets. On failure the result is null and no text is reported as consumed.
RefCountPtr<ScriptSource> TextIn::ParseFile()
{
    const char* start = m_position;
    if (!ParseTypeDeclaration())
        return nullptr;
    RefCountPtr<ScriptSource> script(CurrentScript());
    script->SetParsed(true);
    script->SetFromText(true);
    ReportConsumed(start);
    return script;
}

void TextIn::SkipTrailing()
{
    const char* start = m_position;
    Token skipped;
    SkipSpaceAndComments(skipped.code, skipped.value, true);
    ReportConsumed(start);
}

// Collects flags in any order and gives back the first token that is not one. With "native final
// script" it sets kScriptNative, then kScriptFinal, and leaves the script keyword for
// ParseTypeDeclaration.
void TextIn::ParseTypeFlags(int32_t& flags)
{
    flags = 0;
    for (;;) {
        const Token token = Next();
        if (token.code == kTokenNative) {
            flags |= kScriptNative;
        } else if (token.code == kTokenFinal) {
            flags |= kScriptFinal;
        } else if (token.code == kTokenIdent && NameOf(token.value).canonical == WordId(m_noDeleteWordId, "nodelete")) {
            flags |= kScriptNoDelete;
        } else if (token.code == kTokenIdent && NameOf(token.value).canonical == WordId(m_noEditWordId, "noedit")) {
            flags |= kScriptNoEdit;
        } else {
            PushBack(token);
            return;
        }
    }
}

bool TextIn::ParseTypeDeclaration()
{
    int32_t flags = 0;
    ParseTypeFlags(flags);
    m_declarationLine = m_line;
    Token token = Next();
    // Like nodelete and noedit, "type" arrives as a plain identifier and gets its meaning only
    // from this position, whereas script has a token code of its own.
    if (token.code == kTokenIdent && NameOf(token.value).canonical == WordId(m_typeWordId, "type"))
        flags |= kScriptType;
    else if (token.code != kTokenScript)
        return Error("'script' or 'type' expected.");
    const Token name = Next();
    if (name.code != kTokenIdent)
        return Error("Identifier expected for script name.");
    ScriptSource* script = new ScriptSource(NameOf(name.value));
    // Made current before the rest is read, because ParseMembers and ParseFunction find their
    // target through CurrentScript().
    SetCurrentScript(script);
    script->SetSourcePos(m_pathIndex, m_declarationLine);
    script->SetFlags(flags);
    script->NormalizePrototypes();
    token = Next();
    if (token.code == ':') {
        // A type takes no super script, so ':' after its name is refused like any other token that
        // is not '{'.
        if (flags & kScriptType)
            return Error("'{' expected.");
        const Token super = Next();
        if (super.code != kTokenIdent)
            return Error("Identifier expected for super script.");
        script->SetSuper(NameOf(super.value));
        token = Next();
    }
    if (token.code != '{')
        return Error("'{' expected.");
    // The default state must sit at index 0: ParseMembers gives the methods outside a state label
    // to States()[0].
    script->States().Clear();
    script->States().Add(new StateSrc(DefaultStateName()));
    return ParseMembers();
}

// Reads members up to and including '}'; the opening '{' must already be consumed. Each round
// looks for the end, gathers the modifiers, then lets the keyword choose the parser. When that
// parser returns false, the failure is passed on without a further message.
bool TextIn::ParseMembers()
{
    ScriptSource* script = CurrentScript();
    const bool nativeType = (script->Flags() & kScriptType) != 0;
    // A script made in code has no states until a body is read into it: the members outside a state
    // label need the default state.
    if (script->States().IsEmpty())
        script->States().Add(new StateSrc(DefaultStateName()));
    // Seeded with the states the script already has, so that a label in text read into an existing
    // script cannot repeat one of them.
    Set<uint16_t> stateNames;
    for (const RefCountPtr<StateSrc>& state : script->States())
        stateNames.Insert(state->Name().canonical);
    for (;;) {
        const Token token = NextSkippingPlainComments();
        if (token.code == '}')
            return true;
        PushBack(token);
        MemberSrc header;
        if (!ParseMemberFlags(header))
            return Error("Invalid member definition.");
        if (nativeType && !(header.Modifiers() & kModNative))
            return Error("All members of native types must be native.");
        const Token keyword = Next();
        bool parsed;
        switch (keyword.code) {
        case kTokenEnum:
            parsed = ParseEnum(header, script->Enums());
            break;
        case kTokenData:
            parsed = !nativeType ? ParseData(header, script->Data()) : Error(kOnlyMethodsInType);
            break;
        case kTokenFunction:
        case kTokenEvent:
        case kTokenSequence:
            if (nativeType && keyword.code == kTokenEvent)
                return Error(kOnlyMethodsInType);
            // ParseFunction reads the keyword again to tell the three kinds apart, while ParseEnum
            // and ParseData are called with theirs already consumed.
            PushBack(keyword);
            parsed = ParseFunction(header, script->States()[0].Get());
            break;
        // An identifier where a member keyword could stand is a state label, as in "Idle:".
        // ParseState also reads the methods below it and stops at the next label or '}', which
        // this loop then handles.
        case kTokenIdent:
            if (nativeType)
                return Error(kOnlyMethodsInType);
            PushBack(keyword);
            parsed = ParseState(stateNames);
            break;
        default:
            return Error("Invalid member definition.");
        }
        if (!parsed)
            return false;
    }
}

// Gathers what may precede a member keyword, in any order, and leaves the keyword for the caller.
// Modifiers are combined by OR, so repeating one changes nothing. Failures can only come from a
// malformed group, and the callers supply the message for them.
bool TextIn::ParseMemberFlags(MemberSrc& header)
{
    header.SetSourcePos(m_sourceFile, m_line);
    header.SetModifiers(0);
    for (;;) {
        // Comment tokens are wanted here: a doc comment belongs to the member that follows, and
        // plain ones are passed over below.
        const Token token = Next(false);
        bool modifierWord = false;
        for (const ModifierWord& word : kModifierWords) {
            if (token.code == word.token) {
                header.SetModifiers(header.Modifiers() | word.modifier);
                modifierWord = true;
            }
        }
        if (modifierWord || token.code == kTokenComment)
            continue;
        if (token.code == kTokenGroup) {
            header.SetModifiers(header.Modifiers() | kModGroup);
            if (!Expect('(', nullptr))
                return false;
            const Token group = Next();
            if (group.code != kTokenIdent)
                return false;
            header.SetGroup(NameOf(group.value));
            if (!Expect(')', nullptr))
                return false;
            continue;
        }
        if (token.code == kTokenDocComment) {
            header.SetModifiers(header.Modifiers() | kModComment);
            header.SetComment(ScriptManager::Instance()->GetName(token.value & 0xFFFF));
            continue;
        }
        PushBack(token);
        return true;
    }
}

// Splits a declaration into a prototype, with name, return type and parameters, and a FunctionSrc,
// with state, locals and body. A native method must end in ';' and is added without a body. Any
// other method either ends in ';', which leaves only the prototype, or goes on with its locals and
// a '{' body. The function joins the script only once it is complete, but its prototype is
// registered earlier, so a failing body leaves the prototype behind.
bool TextIn::ParseFunction(const MemberSrc& header, StateSrc* state)
{
    ScriptSource* script = CurrentScript();
    const int32_t keyword = Next().code;
    const int32_t kind = keyword == kTokenFunction ? kPrototypeFunction
                         : keyword == kTokenEvent  ? kPrototypeEvent
                                                   : kPrototypeSequence;
    // The prototype takes the header's modifiers but native and const; the body only native.
    RefCountPtr<FunctionSrc> function(new FunctionSrc);
    function->AssignBase(header);
    function->SetModifiers(header.Modifiers() & kModNative);
    function->SetState(state);
    RefCountPtr<PrototypeSrc> prototype(new PrototypeSrc);
    prototype->AssignBase(header);
    prototype->SetModifiers(header.Modifiers() & ~(kModNative | kModConst));
    prototype->SetKind(kind);
    // Of the modifiers ParseMemberFlags can set, const is the only one outside this mask, so this
    // is where a const method is refused.
    if (header.Modifiers() & ~kMethodModifiers)
        return Error("Invalid flags for data.");
    if (kind == kPrototypeFunction && !ParseType(prototype->ReturnType()))
        return false;
    const Token name = Next();
    // In "function foo()" the single word is taken as the return type and '(' turns up in place of
    // the name, hence the separate message for functions.
    if (name.code == '(')
        return Error(kind == kPrototypeFunction ? "Return type expected for function." : "Identifier expected for method name.");
    if (name.code != kTokenIdent && name.code != kTokenStart)
        return Error("Identifier expected for method name.");
    prototype->SetName(NameOf(name.value));
    if (!ParseParameters(*prototype))
        return false;
    // The same method in several states shares one prototype, whose modifiers become this
    // declaration's.
    PrototypeSrc* shared = script->GetOrAddPrototype(prototype.Get());
    if (!shared->AdoptModifiers(*prototype))
        return Error("Incompatible method flags.");
    function->SetPrototype(shared);
    const bool native = (header.Modifiers() & kModNative) != 0;
    Token token = Next();
    if (token.code == ';') {
        // A method without body that is not native only declares its prototype.
        if (native)
            script->Functions().Add(function);
        return true;
    }
    if (native)
        return Error("';' expected.");
    // Locals stand between the parameter list and '{'. The loop consumes each data keyword before
    // ParseData runs, and an empty header is passed because locals carry no modifiers.
    while (token.code == kTokenData) {
        const MemberSrc noHeader;
        if (!ParseData(noHeader, function->Locals()))
            return false;
        token = Next();
    }
    if (token.code != '{')
        return Error("Method body expected.");
    PushBack(token);
    RefCountPtr<Statement> body = ParseStatement(true);
    if (!body)
        return false;
    function->SetBody(body.Get());
    script->Functions().Add(function);
    return true;
}

// Reads the list with both its parentheses; "()" leaves it empty. Parameters are added before they
// are complete, so on failure the prototype holds a partial list. ParseFunction then returns
// before handing it to the script.
bool TextIn::ParseParameters(PrototypeSrc& prototype)
{
    if (!Expect('(', "'(' expected."))
        return false;
    Token token = Next();
    // Parameters until ")": a comma after the last one is accepted.
    while (token.code != ')') {
        PushBack(token);
        DataSrc* parameter = new DataSrc;
        prototype.Parameters().Add(parameter);
        parameter->SetSourcePos(m_sourceFile, m_line);
        if (!ParseType(parameter->Type()))
            return false;
        const Token name = Next();
        if (name.code != kTokenIdent)
            return Error("Identifier expected for parameter name.");
        parameter->SetName(NameOf(name.value));
        // ParseDeclarator hands back the token it stopped at, so that token must not be read
        // again. For "(int a, int b)" it is ',' after a, and ')' after b, which ends the list.
        Token next;
        if (!ParseDeclarator(*parameter, next))
            return false;
        if (next.code == ')')
            return true;
        if (next.code != ',')
            return Error("')' expected.");
        token = Next();
    }
    return true;
}

// Reads a label and the methods below it. Only methods may follow a label, and the loop leaves
// only at another label or '}', so data, enums and methods of the default state have to come
// before the first label. The set belongs to ParseMembers and spans all labels of the body.
bool TextIn::ParseState(Set<uint16_t>& stateNames)
{
    ScriptSource* script = CurrentScript();
    const Token name = Next();
    if (name.code != kTokenIdent)
        return Error("Identifer expected for state name.");
    const ScriptName stateName = NameOf(name.value);
    LookupSteps::Add();
    if (!stateNames.Insert(stateName.canonical).second)
        return Error("Duplicate state declaration.");
    if (!Expect(':', "':' expected."))
        return false;
    StateSrc* state = new StateSrc(stateName);
    script->States().Add(state);
    // Methods until the next state label or the end of the declaration, both left for ParseMembers.
    for (;;) {
        const Token token = NextSkippingPlainComments();
        PushBack(token);
        if (token.code == '}' || token.code == kTokenIdent)
            return true;
        if (!ParseMethod(state, "Invalid state member definition.", "Invalid state member definition."))
            return false;
    }
}

// Reads one method with its modifiers into the given state. The keyword is only tested here and
// then pushed back, since ParseFunction derives the prototype kind from it. The two messages let
// each caller word its own errors.
bool TextIn::ParseMethod(StateSrc* state, const char* badHeader, const char* notMethod)
{
    MemberSrc header;
    if (!ParseMemberFlags(header))
        return Error(badHeader);
    const Token keyword = Next();
    if (!IsMethodKeyword(keyword.code))
        return Error(notMethod);
    PushBack(keyword);
    return ParseFunction(header, state);
}

// Begins a member that is read on its own, outside a declaration body. It fills the header and
// consumes the keyword, so the caller goes straight on with what follows it.
bool TextIn::ParseLoneMemberHead(ScriptSource* script, MemberSrc& header, int32_t keyword, const char* expected)
{
    SetCurrentScript(script);
    if (!ParseMemberFlags(header))
        return Error("Invalid member definition.");
    if (Next().code != keyword)
        return Error(expected);
    return true;
}

bool TextIn::ParseDataMember(ScriptSource* script)
{
    MemberSrc header;
    return ParseLoneMemberHead(script, header, kTokenData, "Data definition expected.") &&
        ParseData(header, script->Data());
}

bool TextIn::ParseEnumMember(ScriptSource* script)
{
    MemberSrc header;
    return ParseLoneMemberHead(script, header, kTokenEnum, "Enum definition expected.") &&
        ParseEnum(header, script->Enums());
}

// Does not use ParseLoneMemberHead, because that would consume the keyword ParseFunction still
// needs. Success does not imply a new function: a method that is not native and ends in ';' adds
// only its prototype.
bool TextIn::ParseFunctionMember(ScriptSource* script, StateSrc* state)
{
    SetCurrentScript(script);
    return ParseMethod(state, "Invalid member definition.", "Function definition expected.");
}

// Reads a body into an existing script and keeps the states it has, where ParseTypeDeclaration
// starts them afresh. The text must begin after the '{' and still contain the closing '}', the
// only token on which ParseMembers succeeds.
bool TextIn::ParseMembersOf(ScriptSource* script)
{
    SetCurrentScript(script);
    return ParseMembers();
}

} // namespace vyk
