/* The grammar of the react-rule language, generated into a table-driven LALR(1) parser at build time. The
   rule actions are the context's operations; the parser keeps nothing of its own between tokens. */

%require "3.8"
%define api.pure full
%define api.prefix {reactyy}
%define api.token.prefix {TOK_}
%define parse.error custom
%define lr.default-reduction most
%parse-param {ReactParseContext& context} {reactFlexLexer& scanner}
%lex-param {reactFlexLexer& scanner}

%code requires {
#include "game/player/react/ReactFlexLexer.h"
#include "game/player/react/ReactParseContext.h"
}

%code {
#include "game/player/react/ReactParser.h"
#include "vykSys/memory/Allocator.h"

#include <cstring>

// The stack starts small and doubles up to a hard ceiling; deeper nesting is a syntax error, never a
// crash. Its blocks are the player's.
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
#define YYMALLOC(size) vyk::Alloc(size, vyk::AllocKind::Player)
#define YYFREE vyk::Free

namespace {

int reactyylex(REACTYYSTYPE* value, reactFlexLexer& scanner);
void reactyyerror(ReactParseContext& context, reactFlexLexer& scanner, const char* message);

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
    const char* name;
}

%token <integer> INT 258
%token <real> FLOAT 259
%token END 260
%token <name> VARIABLE 261 INTVAR 262 TESTLABEL 263 REACTLABEL 264 BEHAVIORLABEL 265 ACTIONLABEL 266
%token <integer> CONTROL 267 BIT 268 ANALOG 269 PLAYERFLAG 270 BEHAVIOR 271 BVALUE 272 CVALUE 273 PVALUE 274
%token NEG 275

%left '+' '-'
%left '*' '/'
%left '&' '|'
%precedence '~' NEG

%type <real> expr
%type <integer> iexpr

%start reactFile

%%

reactFile: declarations ;

declarations: declarations declaration | declaration ;

declaration: assignment | testdecl | reactdecl | actiondecl ;

assignment
    : VARIABLE '=' expr END         { context.SetFloatVar($1, $3); }
    | INTVAR '=' iexpr END          { context.SetIntVar($1, $3); }
    ;

expr
    : FLOAT                         { $$ = $1; }
    | VARIABLE                      { $$ = context.FloatVar($1); }
    | expr '+' expr                 { $$ = $1 + $3; }
    | expr '-' expr                 { $$ = $1 - $3; }
    | expr '*' expr                 { $$ = $1 * $3; }
    | expr '/' expr                 { $$ = context.Divide($1, $3); }
    | '-' expr %prec NEG            { $$ = -$2; }
    | '(' expr ')'                  { $$ = $2; }
    ;

iexpr
    : INT                           { $$ = $1; }
    | INTVAR                        { $$ = context.IntVar($1); }
    | iexpr '+' iexpr               { $$ = Wrap(uint32_t($1) + uint32_t($3)); }
    | iexpr '-' iexpr               { $$ = Wrap(uint32_t($1) - uint32_t($3)); }
    | iexpr '*' iexpr               { $$ = Wrap(uint32_t($1) * uint32_t($3)); }
    | iexpr '/' iexpr               { $$ = context.Divide($1, $3); }
    | iexpr '&' iexpr               { $$ = $1 & $3; }
    | iexpr '|' iexpr               { $$ = $1 | $3; }
    | '-' iexpr %prec NEG           { $$ = Wrap(0u - uint32_t($2)); }
    | '~' iexpr                     { $$ = ~$2; }
    | '(' iexpr ')'                 { $$ = $2; }
    ;

testdecl: TESTLABEL { context.BeginTest($1); } '=' testdefs END { context.EndTest(); } ;

testdefs
    : testdefs '&' { context.SetCombine(0); } testdef
    | testdefs '|' { context.SetCombine(1); } testdef
    | testdef
    ;

testdef
    : ANALOG '(' expr ')'           { context.AddAnalogTerm($1, $3); }
    | CONTROL '(' CVALUE ')'        { context.AddTerm($1, $3); }
    | BIT '(' BVALUE ')'            { context.AddTerm($1, $3); }
    | PLAYERFLAG '(' PVALUE ')'     { context.AddTerm($1, $3); }
    | BEHAVIOR '(' BEHAVIORLABEL ')' { context.AddBehaviorTerm($1, $3); }
    | TESTLABEL '(' expr ',' expr ')' { context.AddReferenceTerm($1, $3, $5); }
    | TESTLABEL                     { context.AddReferenceTerm($1, 0.0f, 0.0f); }
    ;

reactdecl: REACTLABEL { context.BeginReaction($1); } '=' reactdefs END { context.EndReaction(); } ;

reactdefs: reactdefs reactdef | reactdef ;

reactdef
    : TESTLABEL ':' BEHAVIORLABEL   { context.AddRule($1, $3); }
    | REACTLABEL                    { context.AddNested($1); }
    ;

actiondecl: ACTIONLABEL '=' TESTLABEL END { context.SetAction($1, $3); } ;

%%

namespace {

int reactyylex(REACTYYSTYPE* value, reactFlexLexer& scanner)
{
    const int32_t token = scanner.Next();
    const ReactTokenValue& scanned = scanner.Value();
    if (token == TOK_FLOAT)
        value->real = scanned.real;
    else if (token == TOK_VARIABLE || token == TOK_INTVAR || token == TOK_TESTLABEL || token == TOK_REACTLABEL ||
             token == TOK_BEHAVIORLABEL || token == TOK_ACTIONLABEL)
        value->name = scanned.name;
    else
        value->integer = scanned.integer;
    return token;
}

void reactyyerror(ReactParseContext& context, reactFlexLexer&, const char*)
{
    // With custom syntax-error reports the parser only comes here when its stack is full.
    ReactParser::Error(context, "parser stack overflow");
}

} // namespace

// "parse error", and when fewer than five tokens could have followed, the ones that could.
static int yyreport_syntax_error(const yypcontext_t* parseContext, ReactParseContext& context, reactFlexLexer&)
{
    constexpr int kListed = 5;
    yysymbol_kind_t expected[kListed];
    const int count = yypcontext_expected_tokens(parseContext, expected, kListed);
    char message[256] = "parse error";
    if (count > 0 && count < kListed) {
        // The parser's names are the grammar's: a character token in single quotes, as '+'.
        for (int i = 0; i < count; ++i) {
            strncat(message, i == 0 ? ", expecting `" : " or `", sizeof(message) - strlen(message) - 1);
            strncat(message, yysymbol_name(expected[i]), sizeof(message) - strlen(message) - 1);
            strncat(message, "'", sizeof(message) - strlen(message) - 1);
        }
    }
    ReactParser::Error(context, message);
    return 0;
}

int32_t ReactParser::Parse(ReactParseContext& context, reactFlexLexer& scanner)
{
    return reactyyparse(context, scanner);
}

int32_t ReactParser::Error(ReactParseContext& context, const char* text)
{
    context.Fail("Error: %s in file %s at line %d\n", text, context.FileText(), context.Line());
    return 1;
}
