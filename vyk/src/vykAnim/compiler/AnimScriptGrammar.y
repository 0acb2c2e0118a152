/* The grammar of the animation-script language. Generated into a table-driven LALR(1) parser at build
   time. Each rule's action asks the compile context for the definition it stands for; what the parser
   keeps itself is only what lives between two tokens of one construct (a vector, a structure access,
   whether the last call matched its declaration, the missing-time-label mark). */

%require "3.8"
%define api.pure full
%define api.prefix {animscriptyy}
%define api.token.prefix {TOK_}
%define parse.error custom
%define lr.default-reduction most
%parse-param {vyk::AnimScriptParse& parse}
%lex-param {vyk::AnimScriptParse& parse}

%code requires {
#include "vykAnim/compiler/AnimScriptParse.h"
}

%code {
#include "vykAnim/compiler/AnimScriptCompiler.h"
#include "vykAnim/compiler/AnimScriptScanner.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykSys/memory/Allocator.h"

#include <cstring>

// The stack starts small and doubles up to a hard ceiling; deep nesting beyond it is refused, never a
// crash. Its blocks are the compiler's.
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
#define YYMALLOC(size) vyk::Alloc(size, vyk::AllocKind::Animation)
#define YYFREE vyk::Free

namespace {

int animscriptyylex(ANIMSCRIPTYYSTYPE* value, vyk::AnimScriptParse& parse);
void animscriptyyerror(vyk::AnimScriptParse& parse, const char* message);

using vyk::AnimScriptCompiler;

// Integer arithmetic of the language wraps at 32 bits rather than overflowing.
int32_t Wrap(uint32_t value)
{
    return static_cast<int32_t>(value);
}

} // namespace
}

%union {
    int32_t integer;
    float real;
    const char* text;
    const vyk::Vec3* vector;
}

%token <integer> INT 258
%token <real> FLOAT 259
%token <text> STRING 260
%token ANIMATIONFILE 261 ANIMATIONS 262 IN 263 OUT 264 SPEED 265 ANIM 266 END 267 BY 268 NULLTOKEN 269
%token STRUCTURE 270
%token <text> STRUCTVAR 271 STRUCTLABEL 272
%token STATES 273 STATEDEFS 274 JOINTS 275 STARTSTATE 276
%token <text> STRINGVAR 277
%token TRANSLATION 278 ROTATION 279 SCALE 280 EVENTS 281 SOURCE 282 AT 283
%token <text> ANILABEL 284 CLIPLABEL 285 SEQLABEL 286 STATELABEL 287 JOINTLABEL 288 BONELABEL 289 GROUPLABEL 290
%token BONES 291 PRIORITY 292
%token <text> PRIORITYLABEL 293
%token PRIORITIES 294 STARTPOSE 295 ENDPOSE 296
%token <text> FNCLABEL 297 VARIABLE 298 INTVAR 299
%token GROUPS 300 SPAWN 301 FNCDEF 302 STATEID 303 ANIMID 304 CLIPID 305 SEQID 306 JOINTID 307 BONEID 308
%token FLOATTYPE 309 INTTYPE 310 STRINGTYPE 311
%token <text> FNCSTATELABEL 312
%token FUNCTION 313 LOD 314 USEANIMREEL 315
%token <text> TIMELABEL 316
%token ENDOFREEL 317 EXTERNNAME 318 LOCALNAME 319 SOUNDTYPE 320 EFFECTTYPE 321 CHEAPLINKDIST 322 USERDATA 323
%token DEFAULTTRANS 324 NEG 325

%left '+' '-'
%left '*' '/'
%left '&' '|'
%precedence '~' NEG

%type <real> expr
%type <integer> iexpr transition events type
%type <text> sexpr anistatelbl priority priorityspec
%type <vector> vector translation rotation scale

%start aniFile

%%

aniFile: definitions ;

definitions: definitions definition | definition ;

definition: clip | sequence | statesection | anistatetran | declaration | anisection | userdata ;

/* Expressions and assignments. */

assignment
    : VARIABLE '?' '=' expr END     { parse.compiler.SetFloatVar($1, $4, true); }
    | INTVAR '?' '=' iexpr END      { parse.compiler.SetIntVar($1, $4, true); }
    | STRINGVAR '?' '=' sexpr END   { parse.compiler.SetStringVar($1, $4, true); }
    | VARIABLE '=' expr END         { parse.compiler.SetFloatVar($1, $3, false); }
    | INTVAR '=' iexpr END          { parse.compiler.SetIntVar($1, $3, false); }
    | STRINGVAR '=' sexpr END       { parse.compiler.SetStringVar($1, $3, false); }
    | structassign
    ;

expr
    : FLOAT                         { $$ = $1; }
    | VARIABLE                      { $$ = parse.compiler.GetFloatVar($1); }
    | ANILABEL '.' TIMELABEL        { $$ = parse.AnimationTime($1, $3); }
    | TIMELABEL '?'                 { $$ = parse.ClipTime($1, true); }
    | TIMELABEL                     { $$ = parse.ClipTime($1, false); }
    | ENDOFREEL                     { $$ = parse.EndOfReel(); }
    | expr '+' expr                 { $$ = $1 + $3; }
    | expr '-' expr                 { $$ = $1 - $3; }
    | expr '*' expr                 { $$ = $1 * $3; }
    | expr '/' expr                 { $$ = $1 / $3; }
    | '-' expr %prec NEG            { $$ = -$2; }
    | '(' expr ')'                  { $$ = $2; }
    ;

iexpr
    : INT                           { $$ = $1; }
    | INTVAR                        { $$ = parse.compiler.GetIntVar($1); }
    | iexpr '+' iexpr               { $$ = Wrap(uint32_t($1) + uint32_t($3)); }
    | iexpr '-' iexpr               { $$ = Wrap(uint32_t($1) - uint32_t($3)); }
    | iexpr '*' iexpr               { $$ = Wrap(uint32_t($1) * uint32_t($3)); }
    | iexpr '/' iexpr               { $$ = parse.Divide($1, $3); }
    | iexpr '&' iexpr               { $$ = $1 & $3; }
    | iexpr '|' iexpr               { $$ = $1 | $3; }
    | '-' iexpr %prec NEG           { $$ = Wrap(0u - uint32_t($2)); }
    | '~' iexpr                     { $$ = ~$2; }
    | '(' iexpr ')'                 { $$ = $2; }
    ;

sexpr
    : STRING                        { $$ = $1; }
    | STRINGVAR                     { $$ = parse.compiler.GetStringVar($1); }
    ;

vector
    : '[' expr ',' expr ',' expr ']' { parse.vector = vyk::Vec3{$2, $4, $6}; $$ = &parse.vector; }
    ;

/* Transition blocks, events and actions. */

transition
    : '{' { parse.compiler.BeginTransition(); } transinfos '}' { $$ = parse.compiler.EndTransition(); }
    ;

transinfos: transinfos transinfo | transinfo ;

transinfo
    : '>' expr                      { parse.compiler.SetBlendTime($2); }
    | '<' iexpr '>' expr            { parse.compiler.SetBlendCurve($2, $4); }
    | translation                   { parse.compiler.SetTransitionMotion(AnimScriptCompiler::kTranslation, *$1); }
    | rotation                      { parse.compiler.SetTransitionMotion(AnimScriptCompiler::kRotation, *$1); }
    | scale                         { parse.compiler.SetTransitionMotion(AnimScriptCompiler::kScale, *$1); }
    | events                        { parse.compiler.SetTransitionEvents($1); }
    ;

translation: TRANSLATION vector     { $$ = $2; } ;
rotation: ROTATION vector           { $$ = $2; } ;
scale: SCALE vector                 { $$ = $2; } ;

events
    : EVENTS '-' { parse.compiler.BeginEvents(); } eventlist
        { $$ = parse.compiler.EndEvents(true); }
    | EVENTS { parse.compiler.BeginEvents(); parse.missingTimeLabel = false; } eventlist
        { $$ = parse.compiler.EndEvents(false); }
    ;

eventlist: eventlist event | event ;

event
    : AT expr actionlist            { parse.AddEvent(false, $2); }
    | BY expr actionlist            { parse.AddEvent(true, $2); }
    ;

actionlist: actionlist ',' action | action ;

action: fnccall ;

range: '(' expr ',' expr ')' ;

defaulttrans: DEFAULTTRANS '=' transition { parse.compiler.SetDefaultTransition($3); } ;

/* Function calls and declarations. */

fnccall
    : FNCLABEL { parse.compiler.BeginCall($1); } argspec { parse.callUsable = parse.compiler.EndCall(); }
    ;

argspec: '(' arglist ')' | '(' ')' ;

arglist: arglist ',' arg | arg ;

arg
    : expr                          { parse.compiler.AddFloatArg($1); }
    | iexpr                         { parse.compiler.AddIntArg($1); }
    | STRUCTVAR                     { parse.compiler.AddStructVarArg($1); }
    | STATELABEL '#' iexpr          { parse.compiler.AddDerivedStateArg($1, $3); }
    | STATELABEL                    { parse.compiler.AddStateArg($1); }
    | ANILABEL                      { parse.compiler.AddAnimArg($1); }
    | CLIPLABEL                     { parse.compiler.AddClipArg($1); }
    | SEQLABEL                      { parse.compiler.AddSeqArg($1); }
    | JOINTLABEL                    { parse.compiler.AddJointArg($1); }
    | BONELABEL                     { parse.compiler.AddBoneArg($1); }
    | sexpr                         { parse.compiler.AddStringArg($1); }
    | NULLTOKEN                     { parse.compiler.AddStringArg(nullptr); }
    ;

fncdef
    : FNCDEF sexpr { parse.compiler.BeginDeclaration($2); } argdefin { parse.compiler.EndDeclaration(); }
    ;

externnam: EXTERNNAME '=' sexpr     { parse.compiler.PushExternName($3); } ;

localnam: LOCALNAME                 { parse.compiler.PopExternName(); } ;

/* Joints, bones, groups and priorities. */

jointdef: JOINTS joints | JOINTS ;

joints: joints ',' joint | joint ;

joint
    : JOINTLABEL                    { parse.compiler.AddJoint($1, false, 0); }
    | JOINTLABEL '=' iexpr          { parse.compiler.AddJoint($1, true, $3); }
    ;

bonedef: BONES bones | BONES ;

bones: bones ',' bone | bone ;

bone
    : BONELABEL                     { parse.compiler.AddBone($1, false, 0); }
    | BONELABEL '=' iexpr           { parse.compiler.AddBone($1, true, $3); }
    ;

groupdef
    : GROUPLABEL { parse.compiler.BeginGroup($1); } groupelms END { parse.compiler.EndGroup(); }
    ;

groupelms: groupelms ',' groupelm | groupelm ;

groupelm
    : BONELABEL                     { parse.compiler.AddGroupBone($1); }
    | GROUPLABEL                    { parse.compiler.AddGroupGroup($1); }
    | BONELABEL '+'                 { parse.compiler.AddGroupBoneTree($1); }
    | BONELABEL '-' BONELABEL       { parse.compiler.AddGroupBoneRange($1, $3); }
    ;

priordef
    : PRIORITYLABEL { parse.compiler.BeginPriority($1); } priorityelms { parse.compiler.EndPriority(); } END
    ;

priorityelms: priorityelms ',' priorityelm | priorityelm ;

priorityelm
    : iexpr                         { parse.compiler.SetPriorityDefault($1); }
    | BONELABEL '(' iexpr ')'       { parse.compiler.AddPriorityBone($1, $3); }
    | GROUPLABEL '(' iexpr ')'      { parse.compiler.AddPriorityGroup($1, $3); }
    | PRIORITYLABEL                 { parse.compiler.AddPriorityCopy($1); }
    | USEANIMREEL                   { parse.compiler.SetPriorityUseAnimReel(); }
    ;

priority: PRIORITY priorityspec     { $$ = $2; } ;

priorityspec: PRIORITYLABEL         { $$ = $1; } ;

/* Function states, level of detail and declarations. */

fncstatedef
    : FNCSTATELABEL { parse.compiler.BeginDeclaration($1); } argdefin { parse.compiler.DefineFuncState($1); } fsparams
    ;

fsparams: fsparams fsparam | fsparam ;

fsparam
    : FUNCTION { parse.compiler.SelectTable(AnimScriptCompiler::kFncState); } FNCLABEL
        { parse.compiler.SetFuncStateFunction($3); }
    | priority                      { parse.compiler.SetFuncStatePriority($1); }
    ;

lodspec: LOD { parse.compiler.BeginLod(); } lods END ;

lods: lods ',' lod | lod ;

lod: expr                           { parse.compiler.AddLod($1); } ;

cheaplinkspec: CHEAPLINKDIST expr END { parse.compiler.SetCheapLinkDist($2); } ;

declaration
    : fncdef | jointdef | assignment | groupdef | bonedef | priordef | fncstatedef | lodspec | cheaplinkspec
    | externnam | localnam | structdef | structdcl | defaulttrans
    ;

/* Argument types and structures. */

type
    : STATEID                       { $$ = vyk::kArgState; }
    | ANIMID                        { $$ = vyk::kArgAnim; }
    | CLIPID                        { $$ = vyk::kArgClip; }
    | SEQID                         { $$ = vyk::kArgSeq; }
    | JOINTID                       { $$ = vyk::kArgJoint; }
    | BONEID                        { $$ = vyk::kArgBone; }
    | FLOATTYPE                     { $$ = vyk::kArgFloat; }
    | INTTYPE                       { $$ = vyk::kArgInt; }
    | STRINGTYPE                    { $$ = vyk::kArgString; }
    | SOUNDTYPE                     { $$ = vyk::kArgSound; }
    | EFFECTTYPE                    { $$ = vyk::kArgEffect; }
    | STRUCTLABEL                   { $$ = parse.compiler.StructTypeCode($1); }
    ;

argdefin: '(' argdefs ')' | '(' ')' ;

argdefs: argdefs ',' argdef | argdef ;

argdef
    : type                          { parse.compiler.AddDeclarationArg(uint8_t($1)); }
    | type sexpr                    { parse.compiler.AddDeclarationArg(uint8_t($1)); }
    ;

structdef
    : STRUCTURE STRUCTLABEL { parse.compiler.BeginStruct($2); parse.access = vyk::AnimStructAccess(); }
      '{' structelms '}'            { parse.compiler.EndStruct(); }
    ;

structelms: structelms structelm | structelm ;

/* An element declaration, or one step of a structure access: the grammar takes either wherever a
   structure element may stand, and each does what it says wherever it is. */
structelm
    : type sexpr END                { parse.compiler.AddStructElement(uint8_t($1), $2); }
    | structelm '.' sexpr           { parse.compiler.AccessElement(parse.access, $3); }
    | sexpr                         { parse.compiler.AccessElement(parse.access, $1); }
    ;

structdcl: STRUCTLABEL STRUCTVAR END { parse.compiler.DeclareStructVar($1, $2); } ;

structassign
    : structaccess '=' expr END     { parse.compiler.AssignFloat(parse.access, $3); parse.access = {}; }
    | structaccess '=' iexpr END    { parse.compiler.AssignInt(parse.access, $3); parse.access = {}; }
    | structaccess '=' sexpr END    { parse.compiler.AssignString(parse.access, $3); parse.access = {}; }
    | structaccess '=' structaccess END { parse.access = {}; }
    ;

structaccess
    : STRUCTVAR { parse.access = parse.compiler.BeginAccess($1); } '.' structelm
    ;

/* File structure, animations, clips and sequences. */

anisection: ANIMATIONS anis ;

anis: anis ',' ani | ani ;

ani
    : ANILABEL                      { parse.compiler.AddAnimation($1); }
    | ANILABEL '#'                  { parse.compiler.AddMultiAnimation($1); }
    ;

clip
    : CLIPLABEL '*' { parse.compiler.DefineClip($1, true, false); } clipspecs { parse.compiler.EndClip(); }
    | CLIPLABEL '+' { parse.compiler.DefineClip($1, true, true); } clipspecs { parse.compiler.EndClip(); }
    | CLIPLABEL { parse.compiler.DefineClip($1, false, false); } clipspecs { parse.compiler.EndClip(); }
    ;

clipspecs: clipspecs clipspec | clipspec ;

clipspec
    : IN expr                       { parse.compiler.SetClipIn($2); }
    | OUT expr                      { parse.compiler.SetClipOut($2); }
    | SPEED expr                    { parse.compiler.SetClipSpeed($2); }
    | ANIM ANILABEL                 { parse.compiler.SetClipAnimation($2); }
    | translation                   { parse.compiler.SetClipMotion(AnimScriptCompiler::kTranslation, *$1); }
    | rotation                      { parse.compiler.SetClipMotion(AnimScriptCompiler::kRotation, *$1); }
    | scale                         { parse.compiler.SetClipMotion(AnimScriptCompiler::kScale, *$1); }
    | events                        { parse.compiler.SetClipEvents($1); }
    | SOURCE clipsource
    | transition                    { parse.compiler.SetClipTransition($1); }
    | priority                      { parse.compiler.SetClipPriority($1); }
    ;

clipsource: sexpr ;

sequence
    : SEQLABEL { parse.compiler.DefineSeq($1, false); } seques END { parse.compiler.EndSeq(); }
    ;

seques
    : events { parse.compiler.SetSeqEvents($1); } sequs
    | sequs
    ;

sequs: seqs poseinfo | seqs ;

seqs: seqs seqentry | seqentry ;

seqentry
    : transition CLIPLABEL          { parse.compiler.AddSeqClip($2, true, $1); }
    | CLIPLABEL                     { parse.compiler.AddSeqClip($1, false, 0); }
    | transition SEQLABEL           { parse.compiler.AddSeqSeq($2, true, $1); }
    | SEQLABEL                      { parse.compiler.AddSeqSeq($1, false, 0); }
    ;

poseinfo: '[' poses ']' ;

poses: poses pose | pose ;

pose: poselbl range | poselbl ;

poselbl: STARTPOSE STATELABEL | ENDPOSE STATELABEL ;

/* States, state transitions and user data. */

statesect: STATES { parse.compiler.SelectTable(AnimScriptCompiler::kUserDataFncs); } states ;

statesection: statesect | statesect statestart ;

states: states ',' state | state ;

state
    : STATELABEL                    { parse.compiler.AddState($1, false); }
    | STATELABEL ':' fnccall        { parse.compiler.AddState($1, parse.callUsable); }
    ;

statestart: STARTSTATE STATELABEL END { parse.compiler.SetStartState($2); } ;

continuetest
    : '[' transtest ']'             { parse.compiler.SetContinue(nullptr); }
    | '[' transtest ',' STATELABEL ']' { parse.compiler.SetContinue($4); }
    ;

anistatelbl: STATELABEL             { parse.compiler.SelectTable(AnimScriptCompiler::kStateFncs); $$ = $1; } ;

anistatename
    : anistatelbl '#' iexpr
        { parse.compiler.SelectTable(AnimScriptCompiler::kStateFncs); parse.compiler.BeginDerivedStateDef($1, $3); }
    | anistatelbl
        { parse.compiler.SelectTable(AnimScriptCompiler::kStateFncs); parse.compiler.BeginStateDef($1); }
    ;

anistatehdr
    : anistatename continuetest
    | anistatename                  { parse.compiler.SelectTable(AnimScriptCompiler::kStateFncs); }
    ;

anistateheader
    : anistatehdr transition        { parse.compiler.SetStateDefaultTransition($2); }
    | anistatehdr
    ;

anistatetran: anistateheader statetrans END { parse.compiler.EndStateDef(); } ;

statetrans: statetrans statetran | statetran ;

statetran: transtest { } transdefs { parse.compiler.EndStateTransition(); } ;

transtest
    : fnccall                       { parse.PushCallTest(); }
    | transtest '&' transtest       { parse.compiler.JoinTests(AnimScriptCompiler::kJoinAnd); }
    | transtest '|' transtest       { parse.compiler.JoinTests(AnimScriptCompiler::kJoinOr); }
    | '~' transtest                 { parse.compiler.NegateTest(); }
    | '(' transtest ')'
    ;

transdefs: transdefs ',' transdef | transdef ;

transdef
    : SEQLABEL                      { parse.compiler.AddSequenceTarget($1, false, 0); }
    | transition SEQLABEL           { parse.compiler.AddSequenceTarget($2, true, $1); }
    | FNCSTATELABEL { parse.compiler.BeginFuncStateCall($1); } argspec
        { parse.compiler.AddFuncStateTarget($1, false, 0); }
    | transition FNCSTATELABEL { parse.compiler.BeginFuncStateCall($2); } argspec
        { parse.compiler.AddFuncStateTarget($2, true, $1); }
    | STATELABEL                    { parse.compiler.AddStateTarget($1); }
    | SPAWN '(' iexpr ',' STATELABEL ')' { parse.compiler.AddSpawnStateTarget($3, $5); }
    | SPAWN '(' iexpr ',' SEQLABEL ')' { parse.compiler.AddSpawnSequenceTarget($3, $5, false, 0); }
    | SPAWN '(' iexpr ',' transition ',' SEQLABEL ')' { parse.compiler.AddSpawnSequenceTarget($3, $7, true, $5); }
    | '@' { parse.compiler.SelectTable(AnimScriptCompiler::kActionFncs); } fnccall { parse.AddActionTarget(); }
    ;

userdata
    : USERDATA { parse.compiler.SelectTable(AnimScriptCompiler::kUserDataFncs); } STATELABEL { } ':' fnccall
        { parse.SetUserData($3); }
    ;

%%

namespace {

int animscriptyylex(ANIMSCRIPTYYSTYPE* value, vyk::AnimScriptParse& parse)
{
    const int32_t token = parse.scanner.Next();
    const vyk::AnimScriptTokenValue& scanned = parse.scanner.Value();
    if (token == TOK_INT)
        value->integer = scanned.integer;
    else if (token == TOK_FLOAT)
        value->real = scanned.real;
    else
        value->text = parse.Keep(scanned.text);
    return token;
}

void animscriptyyerror(vyk::AnimScriptParse& parse, const char*)
{
    // With custom syntax-error reports the parser only comes here when its stack is full.
    parse.compiler.Error("parser stack overflow");
}

} // namespace

// "parse error", and when fewer than five tokens would do, the ones that would, in token-code order.
static int yyreport_syntax_error(const yypcontext_t* context, vyk::AnimScriptParse& parse)
{
    constexpr int kListed = 5;
    yysymbol_kind_t expected[kListed];
    const int count = yypcontext_expected_tokens(context, expected, kListed);
    char message[256] = "parse error";
    if (count > 0 && count < kListed) {
        int32_t codes[kListed];
        for (int i = 0; i < count; ++i)
            codes[i] = vyk::AnimScriptParse::TokenCode(yysymbol_name(expected[i]));
        for (int i = 1; i < count; ++i) {
            for (int j = i; j > 0 && codes[j] < codes[j - 1]; --j)
                std::swap(codes[j], codes[j - 1]);
        }
        for (int i = 0; i < count; ++i) {
            strncat(message, i == 0 ? ", expecting `" : " or `", sizeof(message) - strlen(message) - 1);
            strncat(message, vyk::AnimScriptParse::TokenName(codes[i]), sizeof(message) - strlen(message) - 1);
            strncat(message, "'", sizeof(message) - strlen(message) - 1);
        }
    }
    parse.compiler.Error(message);
    return 0;
}

namespace vyk {

int32_t AnimScriptParse::Run()
{
    return animscriptyyparse(*this);
}

} // namespace vyk
