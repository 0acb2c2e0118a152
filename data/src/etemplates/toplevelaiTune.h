// The class data of the AI creatures' top level "toplevelai": the health first, the weapon description
// (the primary weapon, which alone may be dropped at death, the secondary, the extras and the hand bone a
// drawn weapon is held at), the shadow description and the word that forbids charming the creature.
// Then the melee combat block: the fight's timing and turning, the bare-hand weapon class (its word 4) and
// the source of the creature's hits (its word 19), where attacks may start and land, the chance tables of
// attack, defence and maneuver, and the special and unstoppable attacks with their regions.
// After it: the senses (three sight entries, the hearing range and factor, the proximity range); the
// reactions (a non-zero first word makes the creature invulnerable, the hit sounds by weapon class and hit
// level, a knocked-down creature's lying time and its spread, whether a special attack may be blocked, the
// held, thrown and landing creature's switches and names); the dark-gift highlight (the charm reticle bone, the selection and target entries, the
// telekinesis reticle bone); the head-look bones; the mind the monster's script reads (the monster kind,
// the seconds after which it forgets, its sensing and highlight range, the radius it protects, whether it
// ignores everything, whether it lights up as the player nears, and the killer's offsets along and across
// the line between the two for each of the twelve stealth kills, and the voice: the indexes of the voice
// code's first and last letters, the code's text in their place, whether the voice number stays out of the
// sounds' names and whether the creature has no voice).
// The fields follow each other without padding, four bytes each, in the order the game reads them.
struct TopLevelAIExtraWeapon
{
char* weaponClass;
int32 attach;
int32 spare;
};
struct TopLevelAIWeapons
{
char* primaryClass;
int32 primaryAttach;
int32 primaryDroppable;
char* secondaryClass;
int32 secondaryAttach;
TopLevelAIExtraWeapon* extraWeapons;
int32 extraCount; // sizeof=extraWeapons
int32 handAttach;
};
struct TopLevelAIShadow
{
int32 kind;
float maxDistance;
float fadeStart;
float maxSlope;
};
struct TopLevelAIAttackRegion
{
float optimalRange;
float minRange;
float maxRange;
float minHeight;
float maxHeight;
float leftAngle;
float rightAngle;
};
struct TopLevelAIChances
{
float first;
float second;
float third;
};
struct TopLevelAIAlignment
{
int32 flag0;
int32 flag1;
int32 flag2;
int32 flag3;
int32 flag4;
int32 flag5;
int32 flag6;
int32 flag7;
int32 flag8;
int32 flag9;
int32 flag10;
int32 flag11;
int32 flag12;
int32 flag13;
int32 flag14;
int32 flag15;
float facingAngle;
float facingViewerAngle;
float viewerConeAngle;
float maxDistance;
float horizontalTolerance;
float longitudinalTolerance;
float lateralTolerance;
float heightBand;
float eyeHeight;
};
struct TopLevelAIWords
{
int32 word0;
int32 word1;
int32 word2;
int32 word3;
int32 word4;
int32 word5;
int32 word6;
int32 word7;
int32 word8;
int32 word9;
int32 word10;
int32 word11;
int32 word12;
int32 word13;
int32 word14;
int32 word15;
int32 word16;
};
struct TopLevelAISpecial
{
int32 spare;
float chance;
TopLevelAIAttackRegion triggerPos;
TopLevelAIAttackRegion hitPos;
};
struct TopLevelAIUnstoppable
{
int32 spare;
float chance;
TopLevelAIAttackRegion triggerPos;
TopLevelAIAttackRegion hitPos;
TopLevelAIAlignment alignment;
TopLevelAIWords reserved0;
TopLevelAIWords reserved1;
TopLevelAIWords reserved2;
int32 grab;
};
struct TopLevelAICombat
{
int32 spare0;
float combatRadius;
float sampleWindow;
float turnStep;
int32 bareHandClass;
int32 reserved20;
int32 reserved24;
int32 reserved28;
int32 reserved32;
int32 reserved36;
int32 reserved40;
int32 reserved44;
int32 reserved48;
int32 mayRun;
float attackChance;
float busyTargetAttackChance;
float approachTime;
float postHitTime;
int32 blockyThreshold;
int32 hitSource;
int32 comboCommitment;
int32 specialCommitment;
int32 unstoppableCommitment;
int32 comboLength;
TopLevelAIAttackRegion triggerPos;
TopLevelAIAttackRegion* comboHitPos;
int32 comboHitPosCount; // sizeof=comboHitPos
TopLevelAIChances initialBranch;
TopLevelAIChances blockyBranch;
TopLevelAIChances attackingBranch;
TopLevelAIChances afterBlockStartBranch;
TopLevelAIChances afterHitStartBranch;
TopLevelAIChances afterBlockLinkerBranch;
TopLevelAIChances afterHitLinkerBranch;
TopLevelAIChances afterBlockEndBranch;
TopLevelAIChances afterBlockSpecialBranch;
TopLevelAISpecial* specials;
int32 specialCount; // sizeof=specials
TopLevelAIUnstoppable* unstoppables;
int32 unstoppableCount; // sizeof=unstoppables
TopLevelAIChances counterAfterBlock;
TopLevelAIChances counterAfterDuck;
TopLevelAIChances counterAfterDodge;
float defendTime;
float laughChance;
int32 maxBlocks;
int32 reserved304;
TopLevelAIChances defaultDefence;
TopLevelAIChances repeatDefence;
TopLevelAIChances afterBlockDefence;
TopLevelAIChances afterDuckDefence;
TopLevelAIChances afterDodgeDefence;
TopLevelAIChances postHitDefence;
float lightAttackDuck;
float lightAttackDodge;
TopLevelAIChances heavyAttackDefence;
TopLevelAIChances dodgeBranch;
float optimalRange;
float rangeTolerance;
int32 neverRetreat;
float maneuverTime;
float hopChance;
float hopCooldown;
int32 tiredComboCount;
float tiredAfterComboChance;
float tiredAfterUnstoppableChance;
float tiredManeuverTime;
float standGroundChance;
float approachAttackChance;
float circleChance;
float minCircleTime;
float maxCircleTime;
float crawlTime;
float crawlHealthPercent;
float crawlHealth;
};
struct TopLevelAISight
{
float range;
float yaw;
float pitchUp;
float pitchDown;
};
struct TopLevelAIPerception
{
TopLevelAISight normal;
TopLevelAISight lowLevel;
TopLevelAISight highLevel;
float hearingRange;
float hearingFactor;
float proximityRange;
};
struct TopLevelAIHitSounds
{
char* level0;
char* level1;
char* level2;
char* level3;
char* level4;
};
struct TopLevelAIReaction
{
int32 invulnerable;
TopLevelAIHitSounds class0;
TopLevelAIHitSounds class1;
TopLevelAIHitSounds class2;
TopLevelAIHitSounds class3;
TopLevelAIHitSounds class4;
TopLevelAIHitSounds class5;
TopLevelAIHitSounds class6;
TopLevelAIHitSounds class7;
int32 reserved164;
float lieTime;
float lieTimeSpread;
int32 specialBlockable;
int32 decapitation;
char* splashSound;
char* splashEffect;
float splashSlowdown;
float layTime;
int32 getUpAtOnce;
int32 diesOnBack;
};
struct TopLevelAIHighlightEntry
{
float key;
float red;
float green;
float blue;
float value;
};
struct TopLevelAIHighlight
{
int32 charmBone;
TopLevelAIHighlightEntry* selection;
int32 selectionCount; // sizeof=selection
TopLevelAIHighlightEntry* target;
int32 targetCount; // sizeof=target
int32 telekinesisBone;
};
struct TopLevelAIHeadLook
{
int32 bone0;
int32 bone1;
int32 bone2;
int32 bone3;
};
struct TopLevelAIStealthAlign
{
float offset;
float sideOffset;
};
struct TopLevelAIMind
{
int32 kind;
float calmDown;
float sensingRange;
float protectRadius;
int32 ignoreEverything;
int32 highlight;
TopLevelAIStealthAlign stealth0;
TopLevelAIStealthAlign stealth1;
TopLevelAIStealthAlign stealth2;
TopLevelAIStealthAlign stealth3;
TopLevelAIStealthAlign stealth4;
TopLevelAIStealthAlign stealth5;
TopLevelAIStealthAlign stealth6;
TopLevelAIStealthAlign stealth7;
TopLevelAIStealthAlign stealth8;
TopLevelAIStealthAlign stealth9;
TopLevelAIStealthAlign stealth10;
TopLevelAIStealthAlign stealth11;
int32 voiceFirst;
int32 voiceSecond;
char* voiceCode;
int32 voiceNoNumber;
int32 voiceOff;
};
struct TopLevelAITune
{
float health;
TopLevelAIWeapons weapons;
TopLevelAIShadow shadow;
int32 noCharm;
TopLevelAICombat combat;
TopLevelAIPerception perception;
TopLevelAIReaction reaction;
TopLevelAIHighlight highlight;
TopLevelAIHeadLook headLook;
TopLevelAIMind mind;
};
