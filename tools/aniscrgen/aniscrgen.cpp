// Writes the player's animation script from its table of states. The player's behaviours request
// machine 0's states by number, so a state's number is its place in the script's state list: every number
// from 0 to kStateCount - 1 is a state, that of its row in the table, and a number without a row stands,
// looping, in the standing pose; states the behaviours ask for by name only (the combo's further blows)
// follow the numbered ones. Each state plays a sequence of its own over its row's reel, so that a
// state asked for after another that plays the same reel starts it afresh:
// - a looping state plays its reel again at each end; asked for again while it plays, it plays on;
// - a one-shot state plays its reel once and then holds the last pose, its machine reporting the state
//   finished every step, until the behaviour asks for another state;
// - an overlay state, asked for on a machine of its own (the stealth exit), plays once above machine 0's
//   joints and then ends, leaving them to machine 0;
// - the run (state 1) also starts the run's blend: machine 1 jogs, machine 2 sums machine 0's run and
//   machine 1's jog by the weights the behaviour sets (input n of machine 2 is machine n's playback rate)
//   and gives the root motion, and machine 3 holds the lean controller on the body. The three end by
//   themselves once machine 0 leaves the run.
// A row may raise game events at time labels of its sequence (the blow's announce, contact and combo
// link, the interaction's activation, the push's step): they fire on each play of the state's sequence.
// A row may also carry user data that game code reads from the state (the grab's throw poses).
//
//   aniscrgen <repository folder>           writes <folder>/data/assets/etypes/creatures/malrek.aniscr
//   aniscrgen --check <repository folder>   fails when the committed file differs from what it writes

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kStateCount = 183;
constexpr const char* kScriptPath = "/data/assets/etypes/creatures/malrek.aniscr";

// A reel of the player's, in the order the player's class lists them (its 'anim' lines): the script names
// reels by position. groundSpeed: the root's travel along x in units a second at playback rate 1. An
// overlay reel plays only in overlay states, above machine 0's joints.
struct Reel {
    const char* name;
    float groundSpeed;
    bool overlay = false;
};

const Reel kReels[] = {
    {"ready", 0.0f},     {"run", 250.0f},    {"jog", 93.75f},        {"walkback", -100.0f},
    {"takeoff", 0.0f},   {"rise", 0.0f},     {"fall", 0.0f},         {"glide", 0.0f},
    {"slide", 0.0f},     {"land", 0.0f},     {"runland", 0.0f},      {"lyingfront", 0.0f},
    {"lyingback", 0.0f}, {"death", 0.0f},    {"stealthexit", 0.0f, true}, {"stagger", 0.0f},
    {"staggerback", 0.0f}, {"lying", 0.0f},  {"lyingup", 0.0f},      {"getup", 0.0f},
    {"quickgetup", 0.0f}, {"drown", 0.0f},
    {"climbhold", 0.0f}, {"climbup", 0.0f}, {"climbdown", 0.0f}, {"climboff", 0.0f}, {"stepoff", 0.0f},
    {"pullup", 0.0f}, {"hug", 0.0f}, {"hugstep", 0.0f}, {"shuffleplus", 0.0f}, {"shuffleminus", 0.0f},
    {"leanplus", 0.0f}, {"leanminus", 0.0f},
    {"strafeleft", 0.0f}, {"straferight", 0.0f}, {"sidejumpleft", 0.0f}, {"sidejumpright", 0.0f},
    {"guard", 0.0f}, {"guardrecoil", 0.0f},
    {"attack1", 0.0f}, {"attack2", 0.0f}, {"attack3", 0.0f}, {"groundattack", 0.0f}, {"speedattack", 0.0f},
    {"stealthkill", 0.0f}, {"grabseize", 0.0f}, {"grabhold", 0.0f}, {"grabpunch", 0.0f}, {"grabthrow", 0.0f},
    {"grabrelease", 0.0f}, {"grabmiss", 0.0f}, {"feedbite", 0.0f}, {"feeddrink", 0.0f}, {"feedfinish", 0.0f},
    {"interact", 0.0f}, {"push", 0.0f}, {"pull", 0.0f}, {"pushhold", 0.0f}, {"cast", 0.0f}, {"charm", 0.0f},
    {"crouchaim", 0.0f},
};

// kOverlay: played once on a machine of its own above machine 0's joints, which the state then leaves
// to machine 0 by ending.
enum Play : int { kLoop, kOnce, kOverlay };

// number: the state's place in the list, or kByName for a state asked for by name only. events: the
// sequence's event list in the script's own words ("at 0.1 fn(args), fn(args) at 0.2 ..."),
// calling the functions of kEventFunctions; null for none. userData: the state's user data, a call of
// kUserDataFunctions; null for none.
constexpr int kByName = -1;

struct Row {
    int number;
    const char* name;
    const char* reel;
    Play play;
    const char* events = nullptr;
    const char* userData = nullptr;
};

// The game's event functions up to the last one the rows raise, in the game's order: a declaration's
// position is its function.
const char* const kEventFunctions[] = {
    "playsoundinrange()", "playsound2d()", "playcreaturesoundinrange()", "playvoiceover()", "donothing()",
    "donothing2()", "startfx()", "birthcreature()", "startfade()", "animcheckpoint(string)", "animsignal(int)",
    "linkwhattolink(int, int, int)", "linkwhattolink2()", "unlinkwhattolink()", "unlinkself()", "linktonamedcreature()",
    "linktonamedcreaturewithoffset()", "unlinknamedcreature()", "weaponlink_0()", "weaponlink_1()",
    "weaponlink_1b()", "weaponlink_2()", "weaponlink_2b()", "notifyenemyofattack_a(int, int, int, int, float)",
    "notifyenemyofattack_b()", "notifyenemyofattack_c()", "notifyenemyofattack_d()", "notifyenemyofattack_e()",
    "notifyenemythatattackhit(float)", "notifyenemywhichattackhit()", "notifyenemyofunstoppable()",
    "attackcombotest(string)", "attackcombotestend()", "handtohandinfo()", "alignmestop()",
    "alignforstealthkill()", "notifyenemyofstealthkillfinish(int)", "alignforspeedattack()",
    "camera_setcurrentsetupbyname()", "camera_playbonecamera()", "camera_playbonecamerasetbyname()",
    "camera_followmastercreature()", "camera_setshake_simple()", "activateinteractable()", "controlboneorient()",
    "throwenemy(string, string, float, float)", "sethitlevel()", "pushpullobject(int)", "loopinteractiontest()",
    "missilelaunch()", "scaletime()", "blurcontrol()", "blurcontrolex()", "grabattackreact_0(int)",
    "grabattackreact_1(int)",
};

// The user-data functions, the engine's and then the game's, in their order: the game's are the clip and
// bone records of one and of two bones (clip, then bone ids).
const char* const kUserDataFunctions[] = {
    "none()",
    "clipandboneid(clipid, int)",
    "clipandboneid2(clipid, int, int)",
};

const Row kRows[] = {
    {0, "ready", "ready", kLoop},
    {1, "run", "run", kLoop},
    // The combo's blows: each announced to the targets, linked to the next blow while attack is pressed
    // (the first to the second, the second to the third, the third to the first), landing with a shake of
    // the camera, and the chain's end.
    {28, "attack", "attack1", kOnce,
     "at 0.05 notifyenemyofattack_a(1, 1, 1, 1, 0.0) at 0.1 attackcombotest(\"attack2\") "
     "at 0.15 notifyenemythatattackhit(10.0) at 0.16 animcheckpoint(\"shake camera\") at 0.25 attackcombotestend()"},
    {kByName, "attack2", "attack2", kOnce,
     "at 0.05 notifyenemyofattack_a(1, 1, 1, 1, 0.0) at 0.1 attackcombotest(\"attack3\") "
     "at 0.15 notifyenemythatattackhit(10.0) at 0.16 animcheckpoint(\"shake camera\") at 0.25 attackcombotestend()"},
    {kByName, "attack3", "attack3", kOnce,
     "at 0.05 notifyenemyofattack_a(1, 1, 1, 1, 0.0) at 0.12 attackcombotest(\"attack\") "
     "at 0.2 notifyenemythatattackhit(10.0) at 0.21 animcheckpoint(\"shake camera\") at 0.3 attackcombotestend()"},
    {32, "attackblocked", "stagger", kOnce},
    // The speed attack: announced, the bone camera, the blow with the world frozen after it, then back
    // to normal speed; the charge move's blow shakes the camera.
    {33, "speedattack", "speedattack", kOnce,
     "at 0.05 notifyenemyofattack_a(1, 1, 1, 1, 0.0) at 0.1 animcheckpoint(\"use bone camera\") "
     "at 0.15 notifyenemythatattackhit(10.0) at 0.16 animcheckpoint(\"freeze world\") at 0.3 animcheckpoint(\"normal speed\")"},
    {34, "chargemove", "run", kOnce,
     "at 0.05 notifyenemyofattack_a(1, 1, 1, 1, 0.0) at 0.15 notifyenemythatattackhit(10.0) "
     "at 0.16 animcheckpoint(\"shake camera\")"},
    {40, "groundattack", "groundattack", kOnce},
    // The stealth kill, standing or on the move: at the twist the victim is told it died of a snapped neck
    // (the first of the victims' stealth deaths).
    {41, "stealthkill", "stealthkill", kOnce, "at 0.4 notifyenemyofstealthkillfinish(0)"},
    {42, "stealthkilllayer", "stealthexit", kOverlay},
    {43, "stealthkillmove", "stealthkill", kOnce, "at 0.4 notifyenemyofstealthkillfinish(0)"},
    {44, "stealthkillmovelayer", "stealthexit", kOverlay},
    {59, "walkback", "walkback", kLoop},
    // The grab: the seize links the held creature's neck (its joint 15) to the right hand's grip (joint
    // 201), the loop attacks strike it and tell it how to react, the release and the throw let it go. The
    // end states are named after their weapon keys ("GRAB_THROW::MALREK" is st_grab_throw__malrek) and
    // carry the throw's pose: the held creature's root (bone 0) and the flight's start, the grip (bone
    // 201), at their clip's start.
    {60, "grabseize", "grabseize", kOnce, "at 0.1 linkwhattolink(0, 201, 15)"},
    {61, "grabmiss", "grabmiss", kOnce},
    {62, "grabhold", "grabhold", kLoop},
    {63, "grabholdidle", "grabhold", kLoop},
    {64, "grabloopattack", "grabpunch", kOnce, "at 0.1 grabattackreact_0(0) at 0.15 notifyenemythatattackhit(10.0)"},
    {65, "grabfinalloopattack", "grabpunch", kOnce,
     "at 0.1 grabattackreact_1(0) at 0.15 notifyenemythatattackhit(10.0)"},
    {66, "grabendattack", "grabthrow", kOnce},
    {67, "grab_release__malrek", "grabrelease", kOnce,
     "at 0.1 throwenemy(\"grabbed_react_release_drop\", \"grabbed_react_release_land\", 0.0, 0.0)",
     "clipandboneid2(cl_grabrelease, 0, 201)"},
    {68, "grab_throw__malrek", "grabthrow", kOnce,
     "at 0.1 throwenemy(\"grabbed_react_throw_drop\", \"grabbed_react_throw_land\", 30.0, 300.0)",
     "clipandboneid2(cl_grabthrow, 0, 201)"},
    {76, "jumptakeoff", "takeoff", kOnce},
    {78, "jumprise", "rise", kLoop},
    {79, "fall", "fall", kLoop},
    {81, "slide", "slide", kLoop},
    {83, "slideland", "land", kOnce},
    {84, "slidelandrun", "runland", kOnce},
    {85, "glidelandrun", "runland", kOnce},
    {86, "land", "land", kOnce},
    {87, "landrun", "runland", kOnce},
    {88, "glide", "glide", kLoop},
    {91, "hitfrontlow", "stagger", kOnce},
    {92, "hitfront", "stagger", kOnce},
    {93, "hitbacklow", "staggerback", kOnce},
    {94, "hitback", "staggerback", kOnce},
    {96, "hitbackheavy", "staggerback", kOnce},
    {97, "hitfrontheavy", "stagger", kOnce},
    {99, "falllyingfront", "lyingfront", kOnce},
    {100, "falllyingback", "lyingback", kOnce},
    {101, "knockdownbackheavy", "lyingfront", kOnce},
    {102, "knockdownfrontheavy", "lyingback", kOnce},
    {103, "lyingfacedown", "lying", kOnce},
    {104, "lyingfaceup", "lyingup", kOnce},
    {105, "getupfacedown", "getup", kOnce},
    {106, "getupfaceup", "getup", kOnce},
    {107, "quickgetupfacedown", "quickgetup", kOnce},
    {108, "quickgetupfaceup", "quickgetup", kOnce},
    // The super jump: aiming, its flight and its landing.
    {109, "superjumpaim", "crouchaim", kLoop},
    {110, "superjumpflight", "fall", kLoop},
    {111, "superjumpland", "land", kOnce},
    // The super jump's blow on its victim.
    {112, "superjumpattack", "groundattack", kOnce,
     "at 0.05 notifyenemyofattack_a(1, 1, 1, 1, 0.0) at 0.15 notifyenemythatattackhit(10.0)"},
    // The hands reach out and work the interactable.
    {113, "interact", "interact", kOnce, "at 0.1 activateinteractable()"},
    {116, "laddergrab", "climbhold", kOnce},
    {117, "ladderhold", "climbhold", kLoop},
    {118, "ladderup", "climbup", kLoop},
    {119, "ladderdown", "climbdown", kLoop},
    {120, "ladderoff", "climboff", kOnce},
    {121, "ladderstepoff", "stepoff", kOnce},
    {122, "landdeath", "death", kOnce},
    {123, "hitdeathfront", "death", kOnce},
    {124, "knockdowndeathback", "death", kOnce},
    {125, "knockdowndeathfront", "death", kOnce},
    {126, "hitdeathheavy", "death", kOnce},
    {127, "heavydeathback", "death", kOnce},
    {128, "heavydeathfront", "death", kOnce},
    // Taking hold of a pushable, holding it, letting go, and a push (value 0, away) or pull (2, toward the
    // player) of one step.
    {130, "pushtakehold", "pushhold", kOnce},
    {131, "pushhold", "pushhold", kLoop},
    {132, "pushletgo", "stepoff", kOnce},
    {133, "push", "push", kOnce, "at 0.2 pushpullobject(0)"},
    {134, "pull", "pull", kOnce, "at 0.2 pushpullobject(2)"},
    {136, "wallhugout", "hugstep", kOnce},
    {137, "wallhug", "hug", kOnce},
    {138, "wallshuffleminus", "shuffleminus", kLoop},
    {139, "wallshuffleplus", "shuffleplus", kLoop},
    {140, "wallleanminus", "leanminus", kOnce},
    {141, "wallleanplus", "leanplus", kOnce},
    {142, "wallstepaway", "hugstep", kOnce},
    {144, "edgehang", "climbhold", kLoop},
    {145, "edgepullup", "pullup", kOnce},
    {156, "charmaim", "charm", kLoop},
    {157, "charmaimend", "cast", kOnce},
    {158, "charm", "charm", kLoop},
    {159, "postcharm", "cast", kOnce},
    {161, "telekinesisaim", "charm", kLoop},
    // Telekinesis' finishes signal (value 1, a strike) when the carry effect leaves the hand.
    {162, "telekinesisaimend", "cast", kOnce, "at 0.1 animsignal(1)"},
    {163, "telekinesisaimattack", "cast", kOnce, "at 0.1 animsignal(1)"},
    {164, "telekinesisaimobject", "cast", kOnce, "at 0.1 animsignal(1)"},
    // The rupture's cast signals when the gift strikes.
    {165, "rupture", "cast", kOnce, "at 0.1 animsignal(1)"},
    {170, "drown", "drown", kOnce},
    // Stealth's moves: standing (and sideways), forward, back.
    {171, "stealthstand", "ready", kLoop},
    {172, "stealthforward", "jog", kLoop},
    {173, "stealthback", "walkback", kLoop},
    {175, "stealthexit", "stealthexit", kOverlay},
    {176, "feedfinishspecial", "feedfinish", kOnce},
    {177, "feedfinish", "feedfinish", kOnce},
    {178, "feedfinishlevel", "feedfinish", kOnce},
    {179, "feedbite", "feedbite", kOnce, "at 0.05 animcheckpoint(\"blood suck camera\")"},
    {180, "feeddrink", "feeddrink", kLoop},
    // The super jump's start, before the aim.
    {181, "superjumpstart", "takeoff", kOnce},
    {182, "falldeath", "death", kOnce},
    // The combat stance by the stick's direction (standing, forward, back, to the left and right), plain,
    // facing a near target and in stealth; the dodge to either side. Facing a target, the forward step is
    // stealth's (172).
    {13, "combatready", "ready", kLoop},
    {14, "combatforward", "jog", kLoop},
    {15, "combatback", "walkback", kLoop},
    {71, "combatright", "straferight", kLoop},
    {72, "combatleft", "strafeleft", kLoop},
    {73, "stealthcombatleft", "strafeleft", kLoop},
    {74, "stealthcombatright", "straferight", kLoop},
    {75, "stealthcombatback", "walkback", kLoop},
    {23, "combatjumpleft", "sidejumpleft", kOnce},
    {24, "combatjumpright", "sidejumpright", kOnce},
    // The guard's poses by where the blow lands, their recoils when it is blocked, and the knock-back of
    // a heavy blow blocked. The guard asks for them by name.
    {46, "block_idle", "guard", kLoop},
    {47, "block_center", "guard", kLoop},
    {48, "block_right", "guard", kLoop},
    {49, "block_left", "guard", kLoop},
    {50, "block_right_low", "guard", kLoop},
    {51, "block_left_low", "guard", kLoop},
    {52, "block_center_recoil", "guardrecoil", kOnce},
    {53, "block_right_recoil", "guardrecoil", kOnce},
    {54, "block_left_recoil", "guardrecoil", kOnce},
    {55, "block_right_low_recoil", "guardrecoil", kOnce},
    {56, "block_left_low_recoil", "guardrecoil", kOnce},
    {95, "blockknockback", "staggerback", kOnce},
};

// The run's state number, and the machines of its blend and lean.
constexpr int kRunState = 1;
constexpr int kJogMachine = 1;
constexpr int kBlendMachine = 2;
constexpr int kLeanMachine = 3;
// The figure's joints by their ids: the whole body's (turning about the feet), the lean controller's, and
// those an overlay's crouch moves (the hips, the legs, the trunk and the head).
constexpr int kBodyJoint = 1;
const struct {
    const char* name;
    int id;
} kOverlayJoints[] = {
    {"bn_body", kBodyJoint}, {"bn_pelvis", 2}, {"bn_lthigh", 5}, {"bn_lfoot", 6}, {"bn_lshin", 7},
    {"bn_rthigh", 8}, {"bn_rshin", 9}, {"bn_rfoot", 10}, {"bn_head", 16}, {"bn_waist", 23}, {"bn_chest", 24},
};
// Seconds over which a state's reel blends in from the pose before.
constexpr float kBlendIn = 0.1f;

const Row* RowOf(int number)
{
    for (const Row& row : kRows) {
        if (row.number == number)
            return &row;
    }
    return nullptr;
}

const Reel* FindReel(const char* name)
{
    for (const Reel& reel : kReels) {
        if (std::strcmp(reel.name, name) == 0)
            return &reel;
    }
    return nullptr;
}

const Reel& ReelNamed(const char* name)
{
    const Reel* reel = FindReel(name);
    return reel ? *reel : kReels[0];
}

// Whether the events give one time label a list of calls ("at 0.1 a(), b()"): the script keeps only the
// last call of such a list, so each call needs a label of its own.
bool SharesALabel(const char* events)
{
    int depth = 0;
    bool quoted = false;
    for (const char* c = events; c && *c; ++c) {
        if (*c == '"')
            quoted = !quoted;
        else if (!quoted && *c == '(')
            ++depth;
        else if (!quoted && *c == ')')
            --depth;
        else if (!quoted && depth == 0 && *c == ',')
            return true;
    }
    return false;
}

// The row of a state's name.
const Row* RowNamed(const char* name)
{
    for (const Row& row : kRows) {
        if (std::strcmp(row.name, name) == 0)
            return &row;
    }
    return nullptr;
}

// Every row names a reel of the list, overlay rows overlay reels and the others the others, no number and
// no name has two rows, and no time label of a row's events has more than one call.
bool TableIsSound()
{
    bool sound = true;
    for (const Row& row : kRows) {
        const Reel* reel = FindReel(row.reel);
        const bool placed = row.number == kByName || (row.number >= 0 && row.number < kStateCount);
        if (!reel || reel->overlay != (row.play == kOverlay) || !placed ||
            (row.number != kByName && RowOf(row.number) != &row) || RowNamed(row.name) != &row) {
            std::fprintf(stderr, "aniscrgen: the row of state %d ('%s' on reel '%s') does not fit the table\n",
                         row.number, row.name, row.reel);
            sound = false;
        }
        if (SharesALabel(row.events)) {
            std::fprintf(stderr, "aniscrgen: the row of state %d ('%s') gives a time label more than one call\n",
                         row.number, row.name);
            sound = false;
        }
    }
    return sound;
}

std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", double(value));
    std::string s = text;
    return s.find_first_of(".e") == std::string::npos ? s + ".0" : s;
}

// A state's row; a number without one stands looping in the standing pose.
Row StateRow(int number)
{
    if (const Row* row = RowOf(number))
        return *row;
    static char names[kStateCount][16];
    std::snprintf(names[number], sizeof names[number], "unused%d", number);
    return Row{number, names[number], "ready", kLoop};
}

// The blend into the state's reel. The machine's time runs through the blend before the reel starts, and
// the root moves meanwhile as the transition says: as fast as the reel will.
std::string BlendIn(const Reel& reel)
{
    std::string block = "{ > " + Number(kBlendIn);
    if (reel.groundSpeed != 0.0f)
        block += " translation = [" + Number(reel.groundSpeed * kBlendIn) + ", 0.0, 0.0]";
    return block + " }";
}

void WriteDeclarations(std::ostream& out)
{
    out << "// The player's animation, written by tools/aniscrgen from its table of states: edit the table and\n"
           "// run it again rather than editing this file. Machine 0's states are numbered by their place in\n"
           "// the state list, as the player's behaviours request them.\n\n";
    out << "// The engine's functions of each kind, in the engine's order: a declaration's position is its\n"
           "// number.\n"
           "statefncs\n"
           "fncdef \"always\"()\n"
           "fncdef \"instate\"(stateid)\n"
           "fncdef \"playingclip\"(clipid)\n"
           "fncdef \"playingseq\"(seqid)\n"
           "fncdef \"chance\"(float)\n"
           "fncdef \"othermachineinstate\"(int, stateid)\n"
           "fncdef \"statenamed\"(string)\n"
           "fncdef \"clipatend\"()\n"
           "actionfncs\n"
           "fncdef \"continueatcurrenttime\"()\n"
           "fncdef \"continuewithinwindow\"(float, float)\n"
           "fncdef \"setattachment\"(int)\n"
           "fncdef \"rootmotionmachine\"(int)\n"
           "fncdef \"capturemode\"(int)\n"
           "fncstate\n"
           "fncdef \"worldorient\"()\n"
           "fncdef \"worldorientblend\"()\n"
           "fncdef \"world\"()\n"
           "fncdef \"local\"(int)\n"
           "fncdef \"noiseblend\"()\n"
           "fncdef \"crossblend\"(float, float)\n";
    out << "userdatafncs\n";
    for (const char* function : kUserDataFunctions) {
        const char* arguments = std::strchr(function, '(');
        out << "fncdef \"" << std::string(function, arguments) << "\"" << arguments << "\n";
    }
    out << "eventfncs\n";
    for (const char* function : kEventFunctions) {
        const char* arguments = std::strchr(function, '(');
        out << "fncdef \"" << std::string(function, arguments) << "\"" << arguments << "\n";
    }
    out << "\n";
    out << "// The run's blend takes every joint from the two run machines; the lean takes the body alone,\n"
           "// above the blend. An overlay takes the joints its crouch moves, above machine 0.\n"
           "bones ";
    for (size_t i = 0; i < std::size(kOverlayJoints); ++i)
        out << (i ? ", " : "") << kOverlayJoints[i].name << " = " << kOverlayJoints[i].id;
    out << "\npr_runblend 10;\n"
           "pr_runlean -120, bn_body(20);\n"
           "pr_overlay -120";
    for (const auto& joint : kOverlayJoints)
        out << ", " << joint.name << "(5)";
    out << ";\n"
           "fs_runblend(float, float) function = crossblend priority = pr_runblend\n"
           "fs_runlean(int) function = local priority = pr_runlean\n\n";
}

// The states in the list's order: the numbered ones, then those asked for by name.
std::vector<Row> States()
{
    std::vector<Row> states;
    for (int number = 0; number < kStateCount; ++number)
        states.push_back(StateRow(number));
    for (const Row& row : kRows) {
        if (row.number == kByName)
            states.push_back(row);
    }
    return states;
}

void WriteClips(std::ostream& out)
{
    out << "animations ";
    for (size_t i = 0; i < std::size(kReels); ++i)
        out << (i ? ", " : "") << "an_" << kReels[i].name;
    out << "\n\n";
    for (const Reel& reel : kReels)
        out << "cl_" << reel.name << " animation = an_" << reel.name << (reel.overlay ? " priority = pr_overlay" : "")
            << "\n";
    out << "\n";
    for (const Row& row : States()) {
        out << "sq_" << row.name << (row.events ? std::string(" events = ") + row.events : std::string()) << " cl_"
            << row.reel << ";\n";
    }
    out << "sq_runjog cl_jog;\n\n";
}

void WriteStateList(std::ostream& out)
{
    out << "states ";
    const std::vector<Row> states = States();
    for (size_t i = 0; i < states.size(); ++i)
        out << (i ? "," : "") << (i % 8 == 0 ? "\n    " : " ") << "st_" << states[i].name;
    out << ",\n    st_runjog, st_runblend, st_runlean\n";
    out << "startstate st_ready;\n\n";
}

void WriteState(std::ostream& out, const Row& row)
{
    const std::string state = std::string("st_") + row.name;
    const std::string sequence = std::string("sq_") + row.name;
    if (row.play == kOverlay) {
        out << "// " << row.number << ", once over machine 0\n"
            << state << " [ ~clipatend() ]\n    always() " << BlendIn(ReelNamed(row.reel)) << " " << sequence
            << ";\n\n";
        return;
    }
    out << "// " << (row.number == kByName ? std::string("by name") : std::to_string(row.number))
        << (row.play == kLoop ? ", looping" : ", once") << "\n";
    if (row.userData)
        out << "userdata " << state << " : " << row.userData << "\n";
    out << state << "\n";
    if (row.play == kLoop)
        out << "    clipatend() & playingseq(" << sequence << ") " << sequence << "\n";
    out << "    playingseq(" << sequence << ") " << state << "\n";
    out << "    always() " << BlendIn(ReelNamed(row.reel)) << " " << sequence;
    if (row.number == kRunState) {
        out << ", spawn(" << kJogMachine << ", st_runjog), spawn(" << kBlendMachine << ", st_runblend), spawn("
            << kLeanMachine << ", st_runlean), @rootmotionmachine(" << kBlendMachine << ")";
    }
    out << ";\n\n";
}

void WriteRunMachines(std::ostream& out)
{
    const std::string whileRunning = std::string("[ othermachineinstate(0, st_") + StateRow(kRunState).name + ") ]";
    out << "// The run's other machines, each ending once machine 0 leaves the run.\n";
    out << "st_runjog " << whileRunning << "\n"
        << "    clipatend() & playingseq(sq_runjog) sq_runjog\n"
        << "    always() sq_runjog;\n\n";
    out << "st_runblend " << whileRunning << "\n"
        << "    always() fs_runblend(1.0, 0.0);\n\n";
    out << "st_runlean " << whileRunning << "\n"
        << "    always() fs_runlean(" << kBodyJoint << ");\n";
}

std::string Script()
{
    std::ostringstream out;
    WriteDeclarations(out);
    WriteClips(out);
    WriteStateList(out);
    for (const Row& row : States())
        WriteState(out, row);
    WriteRunMachines(out);
    return out.str();
}

} // namespace

int main(int argc, char** argv)
{
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: aniscrgen [--check] <repository folder>\n");
        return 2;
    }
    if (!TableIsSound())
        return 1;
    const std::string path = std::string(argv[check ? 2 : 1]) + kScriptPath;
    const std::string script = Script();
    if (check) {
        std::ifstream in(path, std::ios::binary);
        const std::string committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (committed != script) {
            std::fprintf(stderr, "aniscrgen: '%s' is not what the table writes; run aniscrgen\n", path.c_str());
            return 1;
        }
        return 0;
    }
    std::ofstream file(path, std::ios::binary);
    if (!file || !(file << script) || !file.flush()) {
        std::fprintf(stderr, "aniscrgen: could not write '%s'\n", path.c_str());
        return 1;
    }
    std::printf("aniscrgen: wrote '%s': %d states\n", path.c_str(), int(States().size()));
    return 0;
}
