#pragma once

// The game's message vocabulary, the one table every part of it is generated from: the message classes
// with their names, routing modes and type ids, the handlers of ZR2CreatureBehavior and the entries of
// the game handler table. A row's place is its game index, and its type id is the game block's base plus
// that index; the handlers of ZR2CreatureBehavior come in the same order.
//
// ZR2_GAME_MSGS(MSG, RESERVED) expands MSG(index, name text, stem, routing mode) for each message class
// stemMsg, whose handler is Handlestem, and RESERVED(index, name text, stem) for an index that has an id
// and a handler but no class. Many names are empty: a game message is told apart by its type id alone.
#define ZR2_GAME_MSGS(MSG, RESERVED)                                           \
    MSG(0, "get_hit__msg", GetHit, 1)                                          \
    MSG(1, "creature_state_msg", CreatureState, 1)                             \
    MSG(2, "get_camera_focus_posrot_msg", GetCameraFocusPosrot, 1)             \
    MSG(3, "interesting_event_msg", InterestingEvent, 1)                       \
    MSG(4, "creature_type_msg", CreatureType, 1)                               \
    MSG(5, "", InteractTest, 1)                                                \
    MSG(6, "", StartInteract, 1)                                               \
    MSG(7, "attack_state_msg", AttackState, 1)                                 \
    MSG(8, "attack_starting_msg", AttackStarting, 0)                           \
    MSG(9, "notify_enemy_of_attack_msg", NotifyEnemyOfAttack, 1)               \
    MSG(10, "notify_enemy_that_attack_hit_msg", NotifyEnemyThatAttackHit, 1)   \
    MSG(11, "notify_enemy_which_attack_hit_msg", NotifyEnemyWhichAttackHit, 1) \
    MSG(12, "attack_stopping_msg", AttackStopping, 0)                          \
    MSG(13, "hand_to_hand_msg", HandToHandInfo, 0)                             \
    MSG(14, "", MissileLaunch, 1)                                              \
    MSG(15, "", MissileImpact, 1)                                              \
    MSG(16, "teleport_msg", Teleport, 1)                                       \
    MSG(17, "play_death_anim_msg", PlayDeathAnim, 1)                           \
    MSG(18, "abort_blood_suck_msg", AbortBloodSuck, 1)                         \
    MSG(19, "combat_move_msg", CombatMove, 1)                                  \
    MSG(20, "engage_msg", Engage, 0)                                           \
    MSG(21, "reaction_msg", Reaction, 1)                                       \
    MSG(22, "link_msg", Link, 0)                                               \
    MSG(23, "attack_combo_test_msg", AttackComboTest, 0)                       \
    MSG(24, "align_me_msg", AlignMe, 0)                                        \
    MSG(25, "camera_set_current_setup_by_name_msg", AniEventCamera_SetCurrentSetupByName, 0) \
    MSG(26, "camera_play_bone_camera_msg", AniEventCamera_PlayBoneCamera, 0)   \
    MSG(27, "camera_play_bone_camera_set_by_name_msg", AniEventCamera_PlayBoneCameraSetByName, 0) \
    MSG(28, "camera_follow_master_creature_msg", AniEventCamera_FollowMasterCreature, 0) \
    MSG(29, "camera_setshake_simple_msg", AniEventCamera_SetShake_Simple, 0)   \
    MSG(30, "blur_control_msg", BlurControl, 0)                                \
    MSG(31, "activate_interactable_msg", ActivateInteractable, 1)              \
    MSG(32, "notify_enemy_of_unstoppable_msg", NotifyEnemyOfUnstoppable, 1)    \
    MSG(33, "control_bone_orient_msg", ControlBoneOrient, 1)                   \
    MSG(34, "fall_msg", Fall, 1)                                               \
    MSG(35, "throw_enemy_msg", ThrowEnemy, 1)                                  \
    MSG(36, "query_awareness_msg", QueryAwareness, 1)                          \
    MSG(37, "", SetHitLevel, 1)                                                \
    MSG(38, "push_pull_msg", PushPull, 1)                                      \
    MSG(39, "push_pull_object_msg", PushPullObject, 1)                         \
    MSG(40, "remove_pushable_from_grid_msg", RemovePushableFromGrid, 1)        \
    MSG(41, "grid_membership_msg", GridMembership, 1)                          \
    MSG(42, "grid_move_query_msg", GridMoveQuery, 1)                           \
    MSG(43, "grid_move_commit_msg", GridMoveCommit, 1)                         \
    MSG(44, "grid_move_finish_msg", GridMoveFinish, 1)                         \
    MSG(45, "loop_interaction_test_msg", LoopInteractionTest, 1)               \
    MSG(46, "", GetPlatformMotion, 1)                                          \
    MSG(47, "", CrowdControlInstructions, 0)                                   \
    MSG(48, "", StealthKillQuery, 1)                                           \
    MSG(49, "", StealthKillStart, 1)                                           \
    MSG(50, "", StealthKillAlign, 1)                                           \
    MSG(51, "", StealthKillFinish, 1)                                          \
    MSG(52, "", NotifyEnemyOfStealthKillFinish, 1)                             \
    MSG(53, "", ConversationHandshake, 1)                                      \
    MSG(54, "", PhraseHandshake, 1)                                            \
    MSG(55, "", RemoveFromConversation, 1)                                     \
    MSG(56, "", BloodSuckQuery, 1)                                             \
    MSG(57, "", BloodSuckInit, 1)                                              \
    MSG(58, "", BloodSuckStart, 1)                                             \
    MSG(59, "", BloodSuckUpdate, 1)                                            \
    MSG(60, "", BloodSuckFinish, 1)                                            \
    MSG(61, "", Checkpoint, 1)                                                 \
    MSG(62, "", WeaponState, 1)                                                \
    MSG(63, "", GetWeaponState, 1)                                             \
    MSG(64, "", AttachMissile, 1)                                              \
    MSG(65, "", GrabStarting, 1)                                               \
    MSG(66, "", GrabAttackReact, 1)                                            \
    MSG(67, "", NotifyEnemyOfGrabAttack, 1)                                    \
    MSG(68, "", CinematicStarting, 0)                                          \
    MSG(69, "", CinematicFinishing, 0)                                         \
    MSG(70, "", String, 1)                                                     \
    MSG(71, "", StealthShadowsTurnOn, 1)                                       \
    MSG(72, "", CharmedCanInteract, 1)                                         \
    MSG(73, "", EndCharm, 1)                                                   \
    MSG(74, "", HudSelectionChanged, 1)                                        \
    MSG(75, "", ItemAttract, 1)                                                \
    MSG(76, "", WeaponLink, 1)                                                 \
    MSG(77, "", WeaponInfo, 1)                                                 \
    MSG(78, "", AttackHitStartFX, 1)                                           \
    MSG(79, "", GetCaptionedName, 1)                                           \
    MSG(80, "", DamageWeapon, 1)                                               \
    MSG(81, "", DropWeapon, 1)                                                 \
    MSG(82, "", IsTelekinesisSelectable, 1)                                    \
    MSG(83, "", IsTelekinesisActionable, 1)                                    \
    MSG(84, "", SetDamageRate, 0)                                              \
    MSG(85, "", ContactDone, 1)                                                \
    MSG(86, "", Suspend, 0)                                                    \
    MSG(87, "", Resume, 0)                                                     \
    MSG(88, "", GetDoorState, 1)                                               \
    MSG(89, "", GetWeaponType, 1)                                              \
    MSG(90, "", GetMissileSpawnBoneID, 1)                                      \
    MSG(91, "", GetGameSurfaceName, 1)                                         \
    MSG(92, "", DarkGiftSelection, 1)                                          \
    MSG(93, "", DarkGiftTarget, 1)                                             \
    MSG(94, "", DarkGiftTrigger, 1)                                            \
    MSG(95, "", DarkGiftAction, 1)                                             \
    MSG(96, "", StartHitReactSound, 1)                                         \
    MSG(97, "", IsAttackable, 1)                                               \
    MSG(98, "", RestoreGame, 0)                                                \
    MSG(99, "", AddRemoveAccessory, 1)                                         \
    MSG(100, "", ResurrectCreature, 1)                                         \
    MSG(101, "", SetTimeClass, 1)                                              \
    MSG(102, "", GetWeapons, 1)                                                \
    MSG(103, "", GetAccessories, 1)                                            \
    MSG(104, "", GetMotion, 1)                                                 \
    MSG(105, "", IsSuperjumpTargetable, 1)
