// The class data of the player's class "malrek": the class record (health, lore, the dark gifts' rows,
// the sensor, sounds, stealth) and then the tuning values of movement, targets, jumps, lighting and gifts,
// the last of them the weapons' damage table.
// The normal jump's profiles are forward, backward and sideways; the combat jumps are up, forward, back,
// side, forward dash and back dash, and their profiles those of all but the up jump.
// The fields follow each other without padding, four bytes each, in the order the game reads them.
struct MalrekLevelRow
{
// The row takes eight bytes, so row n of the levels table starts at byte 8n. Adding a field
// changes that stride for the whole table.
float loreThreshold;
float maxHealth;
};
// One row is nine words, 36 bytes: the name, seven gift words and the lore level. The same type
// serves the giftRows table and the inline defaultGiftRow, so a new field changes the table's
// stride and also moves everything after the default row.
struct MalrekGiftRow
{
// This is a pointer to text, so a lookup by name has to compare the characters. Two equal names
// may lie at different addresses.
char* levelName;
int32 gift0;
int32 gift1;
int32 gift2;
int32 gift3;
int32 gift4;
int32 gift5;
int32 gift6;
int32 loreLevel;
};
// Sixteen integers and then nine floats make 25 words, 100 bytes. The field order is the same as
// in InteractableTargetTest, PushableTargetTest and TopLevelAIAlignment, but the types are
// separate, so an edit here does not reach them. The player's record holds seven of these by
// value; one more word here would lengthen it by 28 bytes.
struct MalrekTargetTest
{
// Each flag is a whole int32 and not a bit of a mask, so the sixteen take 64 bytes and facingAngle
// starts at byte 64.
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
struct MalrekJump
{
float gravityUp;
float gravityDown;
float gravityGlide;
float maxFallSpeed;
float maxGlideFallSpeed;
float minHeight;
float maxHeight;
float holdTime;
float maxTime;
};
struct MalrekJumpProfile
{
float minDistance;
float maxDistance;
float accelStart;
float accelEnd;
float drag;
float airSpeed;
};
struct MalrekColor
{
float red;
float green;
float blue;
float alpha;
};
// One gift's record is twelve words, 48 bytes: two names, two floats and two four-float colours.
// Seven follow one another in malrekTune, so gift3 starts 144 bytes after gift0.
struct MalrekGiftTune
{
char* powerupClass;
char* auraEffect;
float auraDelay;
float value;
MalrekColor colorA;
MalrekColor colorB;
};
struct MalrekEngageTune
{
int32 rankAdjustUnready;
int32 rankAdjustCurrent;
int32 rankAdjustSwitch;
float engageHeightHigh;
float engageHeightLow;
float combatTimeout;
float approachDistance;
float approachMinScale;
float contactRadius;
float combatContactRadius;
float contactUpperHeight;
float contactLowerHeight;
float contactFrontLimit;
float contactBackRadius;
float chainedDistance;
float interactionHeightBelow;
float interactionHeightAbove;
float interactionAngle;
float awarenessPeriod;
float superJumpTestHeight;
float superJumpTestRadius;
char* giftUnavailableSound;
};
struct MalrekEnvironmentTune
{
// The four effect names come first and the four bones after them, not as name and bone pairs. An
// effect and the bone of the same number are therefore 16 bytes apart.
char* fireEffect0;
char* fireEffect1;
char* fireEffect2;
char* fireEffect3;
int32 fireBone0;
int32 fireBone1;
int32 fireBone2;
int32 fireBone3;
char* shallowSpeedEffect;
char* shallowBonesEffect;
char* deepSpeedEffect;
char* deepBonesEffect;
char* waterEffect0;
char* waterEffect1;
float waterProbeTop;
float waterProbeBottom;
float swimDepth;
float surfaceOffset;
float wadingValue;
float burnRate;
float rumbleInterval;
float furyMinimum;
char* furyEffect;
char* furySound;
char* glowEffect;
char* glowSound;
int32 glowBone;
char* wadingEffect;
char* wadingSound;
int32 wadingBone;
char* markerEffect;
float slideAngle;
// From here to shadowAnchorBone the values follow the order of DumbActorShadow but leave out its
// two unused words, effectiveKind, maxDistanceSq, fadeScale and minNormalZ. That makes 15 words
// against 21, so one block cannot be copied over the other; the values have to be carried across
// field by field.
int32 shadowKind;
char* shadowModel;
float shadowMaxDistance;
float shadowFadeStart;
float shadowScaleHeight;
float shadowAlphaHeight;
float shadowMaxSlope;
float shadowSizeXBase;
float shadowSizeXFactor;
float shadowSizeYBase;
float shadowSizeYFactor;
float shadowAlphaTolerance;
float shadowScaleTolerance;
float shadowHeadingTolerance;
int32 shadowAnchorBone;
float shadowLightOffsetX;
float shadowLightOffsetY;
float shadowLightOffsetZ;
float probeRadius;
float probeHeight;
float probeDistance;
float wallAngle;
MalrekTargetTest ladderTest;
};
// Six names take 24 bytes, one more than the five of the creatures' TopLevelAIHitSounds, so the
// two tables have different strides.
struct MalrekHitReactSounds
{
char* level0;
char* level1;
char* level2;
char* level3;
char* level4;
char* level5;
};
struct MalrekHandlerTune
{
char* creatureClass;
char* blurClass;
char* blurName;
// Nine kinds of six levels give 54 names after the three class and name words. The name for kind k
// and level n lies at byte 12 + 24k + 4n of this block; kind2.level3 is at 12 + 48 + 12 = 72.
MalrekHitReactSounds kind0;
MalrekHitReactSounds kind1;
MalrekHitReactSounds kind2;
MalrekHitReactSounds kind3;
MalrekHitReactSounds kind4;
MalrekHitReactSounds kind5;
MalrekHitReactSounds kind6;
MalrekHitReactSounds kind7;
MalrekHitReactSounds kind8;
};
struct MalrekMoveTune
{
float stickDeadZone;
float runLeanSpeed;
float runLeanAngle;
float runLeanRate;
float airTurnRate;
float glideTurnRate;
float walkOffValue;
float walkOffGravity;
float walkOffSpeed;
float maxGlideDistance;
float landTimerNormal;
float landTimerCombat;
float landProbeDistance;
float landProbeDepth;
float fallToDeathTime;
float fallToDeathGravity;
char* fallToDeathSound;
};
struct MalrekAttackTune
{
float attackReach;
float attackHeightReach;
float attackConeCos;
float attackShakeA;
float attackShakeB;
float attackShakeC;
};
struct MalrekHarmTune
{
char* deathSound;
float deathSoundTime;
char* deathDustEffect;
float deathDustTime;
float deathFadeEndTime;
float deathScreenCutTime;
char* rebirthSound;
float rebirthSoundTime;
// The tint is three loose floats with no alpha. It cannot be read as a MalrekColor, whose fourth
// float would fall on the rebirthEffect pointer.
float rebirthTintRed;
float rebirthTintGreen;
float rebirthTintBlue;
char* rebirthEffect;
float rebirthSpread;
float rebirthSpeedMin;
float rebirthSpeedMax;
float rebirthDuration;
float rebirthTintStart;
float rebirthScreenFadeTime;
float drownTime;
float drownCutTime;
float hitReactHoldOff;
int32 getUpPresses;
};
struct MalrekFeedTune
{
MalrekTargetTest feedingTest;
// The bone is kept beside the test because MalrekTargetTest has no field for one. The interaction
// test is followed by its own bone in the same way.
int32 feedingTestBone;
char* feedEmitterClass;
char* feedStreamClass;
char* feedMouthEffect;
char* feedFinishEffect;
float feedSpecialFinishChance;
int32 feedStyle;
};
struct MalrekSelectTune
{
float selectEyeHeight;
float selectReach;
float selectWallMargin;
float selectConeYaw;
float selectConePitch;
float selectYawRate;
float selectPitchRate;
float selectYawLimit;
float selectPitchDownLimit;
float selectPitchUpLimit;
float selectBodyTurnRate;
float reticleStep;
float firstPickDelayTime;
float selectFadeInTime;
float selectFadeOutTime;
float markPullBack;
char* selectEndSound;
float selectViewMinRange;
float selectViewMaxRange;
float selectViewYawLimit;
char* charmSelectAura;
char* charmReticleClass;
char* charmMarkClass;
char* charmActionMarkClass;
char* telekinesisSelectAura;
char* telekinesisReticleClass;
char* telekinesisMarkClass;
};
struct MalrekClimbTune
{
float ladderTopProbeHeight;
float ladderTopProbeReach;
float ladderTopProbeRadius;
float ladderBottomProbeFrom;
float ladderBottomProbeTo;
float ladderExitDelay;
float edgeHangTime;
float edgeRegrabDelay;
float edgeHangDistance;
float edgeApproachSpeed;
float edgeTurnRate;
float edgeHangDrop;
float wallHugProbeRadius;
float wallHugProbeHeight;
float wallHugProbeReach;
float wallHugProbeSide;
float wallHugPeekOffset;
float wallHugPeekRate;
};
struct MalrekHUDTune
{
float glowFarDistance;
float glowNearDistance;
};
struct MalrekGrabDirection
{
float angle;
float speed;
};
struct MalrekGrabTune
{
float grabHoldTime;
int32 grabLoopAttacks;
float grabGroundProbe;
float grabTurnRate;
float grabCooldownTime;
// Nine angle and speed pairs lie inline with no count beside them, so code that walks them has to
// stop at nine by itself. Pair n starts at byte 20 + 8n of this block; throwDirection4 is at 52.
MalrekGrabDirection throwDirection0;
MalrekGrabDirection throwDirection1;
MalrekGrabDirection throwDirection2;
MalrekGrabDirection throwDirection3;
MalrekGrabDirection throwDirection4;
MalrekGrabDirection throwDirection5;
MalrekGrabDirection throwDirection6;
MalrekGrabDirection throwDirection7;
MalrekGrabDirection throwDirection8;
};
struct MalrekComboTune
{
float attackTimerReset;
char* bloodEffect;
MalrekTargetTest stealthKillAlign;
float flySpeed;
float flyFastSpeed;
float flyTurnRate;
};
struct MalrekDefenceTune
{
float blockReadyTime;
float blockHoldTime;
float blockPressInterval;
float blockRecoilTime;
float blockChargePoints;
float blockChargePointsClass4;
float facingRange;
float nudgeRange;
float sideJumpNear;
float sideJumpFar;
float sideJumpScaleNear;
float sideJumpScaleFar;
float fallSpeed;
float fallGravity;
};
struct MalrekFlashTimes
{
float time0;
float time1;
float time2;
float time3;
};
// The number comes before the alignment, so the target test starts at byte 4 and the whole entry
// is 104 bytes.
struct MalrekSpeedAlign
{
int32 number;
MalrekTargetTest align;
};
struct MalrekDarkGiftTune
{
float charmRange;
float charmNearFraction;
float stealthTurnRate;
float ruptureDamage;
MalrekColor ruptureFlashColour;
MalrekFlashTimes ruptureFlashTimes;
char* ruptureEmitterClass;
float furyShakeA;
float furyShakeB;
float furyShakeC;
float speedStartScale;
float speedFreezeScale;
float speedScaleRate;
char* speedFreezeSound;
char* speedNormalSound;
MalrekSpeedAlign speedAlign0;
MalrekSpeedAlign speedAlign1;
// Super jump values are spread over several blocks: these camera values, the test height and
// radius in MalrekEngageTune, superJumpSlopeAngle in malrekTune itself and the rest in
// MalrekSuperJumpTune. Look at all four when retuning the jump.
float superJumpCamOffsetX;
float superJumpCamOffsetZ;
float superJumpCamPitch;
};
struct MalrekBodySphere
{
float radius;
float height;
};
struct MalrekSuperJumpTune
{
float superJumpMinDistance;
float superJumpMaxDistance;
float superJumpTurnRate;
float superJumpDistanceRate;
float superJumpLosLift;
float superJumpProbeDepth;
float superJumpSpeed;
float superJumpRise;
char* markerAClass;
char* markerBClass;
char* markerCClass;
float markerASpin;
float markerBSpin;
float markerCSpin;
float markerDropSpeed;
char* previewFlyerClass;
char* previewEffectName;
float previewSlowdown;
float attackLeadTime;
MalrekBodySphere bodySphere0;
MalrekBodySphere bodySphere1;
MalrekBodySphere bodySphere2;
float superJumpProbeLift;
float wallSlideDelay;
float wallSlideStep;
int32 landingRoomProbes;
float landingRoomRadius;
float creatureTargetRise;
float creatureRetargetDelay;
char* targetingAura;
char* blockedAura;
float previewRiseScale;
// The telekinesis values from here to telekinesisDamage sit inside the super jump block, while the
// names for its selection are in MalrekSelectTune. Their place is part of the layout, so moving
// them to a block of their own would shift the words after them.
char* telekinesisCarryEffectAttack;
char* telekinesisCarryEffectObject;
float telekinesisCarryTime;
int32 telekinesisHandBone;
int32 telekinesisTargetBone;
char* telekinesisImpactEffect;
char* telekinesisImpactSound;
float telekinesisDamage;
float superJumpRestartTime;
float landingLockCombat;
float landingLockNormal;
};
struct MalrekRangedTune
{
float boltSpeed;
float crossbowTime;
};
struct MalrekAttackDamage
{
char* attack;
float damage;
};
struct MalrekWeaponDamage
{
char* weapon;
// Each weapon points to its own attack list, with its own length in attackCount, so the lists may
// differ in size. An index valid for one weapon may run past the end of another's list.
MalrekAttackDamage* attacks;
int32 attackCount; // sizeof=attacks
};
struct MalrekWeaponTune
{
// The table has two levels. From a malrekTune the damage of the third attack of the second weapon
// is weapons.weapons[1].attacks[2].damage, which may be read only if weaponCount is above 1 and
// that weapon's attackCount is above 2.
MalrekWeaponDamage* weapons;
int32 weaponCount; // sizeof=weapons
float empoweredFactor;
};
// With four-byte pointers the record is 875 words, 3500 bytes. Eight-byte pointers would change
// both its size and its offsets, so data laid out for one pointer size cannot be read with the
// other.
struct malrekTune
{
int32 applied;
// The rows lie outside this record and take only a pointer and a count here. Adding a row
// therefore moves no field, unlike adding to the numbered members held inline.
MalrekLevelRow* levels;
int32 levelCount; // sizeof=levels
float healthRiseRate;
float healthFallRate;
float loreRiseRate;
float drainFloor;
float drainPeriod;
float drainAmount;
char* loreOrbEffect;
float lorePerOrb;
float stickThreshold; // default=0.5
char* markerClass;
float markerFadeInTime;
float markerFadeOutTime;
MalrekGiftRow* giftRows;
int32 giftRowCount; // sizeof=giftRows
// This row is held by value, so it is not an element of giftRows and giftRowCount does not include
// it. It fills bytes 68 to 103, and sense0 follows at 104.
MalrekGiftRow defaultGiftRow;
float sense0;
float sense1;
float sense2;
float sense3;
float senseRange;
char* sound0;
char* sound1;
char* sound2;
char* sound3;
char* sound4;
char* sound5;
char* combatSound;
float stealthFadeTime;
float unfadeTime;
char* accessoryClass;
float rangedStealthKillDistance;
float movement0;
float movement1;
float movement2;
float movement3;
int32 movementSwitch;
float limitAngle0;
float limitAngle1;
// The front, side and rear groups share one shape: four float distances and then four integer
// ranks, 32 bytes a group. A distance and the rank of the same number are 16 bytes apart, so
// adding a band means adding to both runs.
float frontDistance0;
float frontDistance1;
float frontDistance2;
float frontDistance3;
int32 frontRank0;
int32 frontRank1;
int32 frontRank2;
int32 frontRank3;
float sideDistance0;
float sideDistance1;
float sideDistance2;
float sideDistance3;
int32 sideRank0;
int32 sideRank1;
int32 sideRank2;
int32 sideRank3;
float rearDistance0;
float rearDistance1;
float rearDistance2;
float rearDistance3;
int32 rearRank0;
int32 rearRank1;
int32 rearRank2;
int32 rearRank3;
float frontHalfAngle;
float sideLimit;
float turnRate0;
float turnRate1;
float turnRate2;
float stealthKillFacingAngle;
float stealthKillApproachAngle;
float stealthKillDistance;
MalrekTargetTest grabTest;
// These twelve floats, and the fourteen of approachTest after them, are loose values and not
// MalrekTargetTest records, which are 25 words long and begin with integers.
float alignTest0;
float alignTest1;
float alignTest2;
float alignTest3;
float alignTest4;
float alignTest5;
float alignTest6;
float alignTest7;
float alignTest8;
float alignTest9;
float alignTest10;
float alignTest11;
float approachTest0;
float approachTest1;
float approachTest2;
float approachTest3;
float approachTest4;
float approachTest5;
float approachTest6;
float approachTest7;
float approachTest8;
float approachTest9;
float approachTest10;
float approachTest11;
float approachTest12;
float approachTest13;
float lookAtUpdate;
float lookAtBlend;
// Four limits of three floats are written out flat, so limit n starts 12n bytes after this field;
// lookAtLimit2X is 24 bytes on.
float lookAtLimit0X;
float lookAtLimit0Y;
float lookAtLimit0Z;
float lookAtLimit1X;
float lookAtLimit1Y;
float lookAtLimit1Z;
float lookAtLimit2X;
float lookAtLimit2Y;
float lookAtLimit2Z;
float lookAtLimit3X;
float lookAtLimit3Y;
float lookAtLimit3Z;
float ledge0;
float ledge1;
float ledge2;
float ledge3;
float ledgeWallAngle;
float ledgeTopAngle;
float viewMinRange;
float viewMaxRange;
float viewYawLimit;
int32 block0;
// This is the one float among the eight block words. Read as an integer, a value of 1.0 would come
// out as 1065353216, so the run cannot be treated as an int32 array.
float block1;
int32 block2;
int32 block3;
int32 block4;
int32 block5;
int32 block6;
int32 block7;
float superJumpSlopeAngle;
MalrekTargetTest interactionTest;
int32 interactionTestBone;
float interactionRange;
int32 trailingWord;
int32 trailingSwitch;
// The jumps and their profiles start at byte 772. The heights, gravities and times are in
// MalrekJump, while distance, acceleration and drag are in the profiles, so retuning one jump can
// mean editing two records.
MalrekJump normalJump;
MalrekJump sideVertJump;
MalrekJumpProfile normalProfile0;
MalrekJumpProfile normalProfile1;
MalrekJumpProfile normalProfile2;
MalrekJump combatJump0;
MalrekJump combatJump1;
MalrekJump combatJump2;
MalrekJump combatJump3;
MalrekJump combatJump4;
MalrekJump combatJump5;
// The up jump has no profile, so the numbers are one apart: combatProfile0 belongs to combatJump1,
// the forward jump, and combatProfile4 to combatJump5, the back dash. Using a jump's own number
// here would pick the next jump's profile, and for combatJump5 there would be none.
MalrekJumpProfile combatProfile0;
MalrekJumpProfile combatProfile1;
MalrekJumpProfile combatProfile2;
MalrekJumpProfile combatProfile3;
MalrekJumpProfile combatProfile4;
float lightingScale0;
float lightingScale1;
MalrekGiftTune gift0;
MalrekGiftTune gift1;
MalrekGiftTune gift2;
MalrekGiftTune gift3;
MalrekGiftTune gift4;
MalrekGiftTune gift5;
MalrekGiftTune gift6;
MalrekEngageTune engage;
MalrekEnvironmentTune environment;
MalrekHandlerTune handlerTune;
MalrekMoveTune move;
MalrekAttackTune attack;
MalrekHarmTune harm;
MalrekFeedTune feed;
MalrekSelectTune select;
MalrekClimbTune climb;
MalrekHUDTune hud;
MalrekGrabTune grab;
MalrekComboTune combo;
MalrekDefenceTune defence;
MalrekDarkGiftTune darkGift;
MalrekSuperJumpTune superJump;
MalrekRangedTune ranged;
// The block starts at byte 3488 and takes the last twelve bytes of the record. The damage lists
// themselves are reached through its pointer.
MalrekWeaponTune weapons;
};
