#pragma once

class GameUI;
class HUD;

// Makes the game's HUD for the game UI: the component of a new entity of type "ui/HUD", built over the UI
// region "ui/hud" and given to the game UI as its HUD. A HUD made before goes first. Null, with the
// failure printed, when there is no game UI or the type cannot be made.
HUD* CreateGameHUD(GameUI* ui);
// Ends the HUD CreateGameHUD made, if it still lives.
void DestroyGameHUD();
