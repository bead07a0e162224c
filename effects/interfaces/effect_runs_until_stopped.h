// Whether a running effect ends by itself or only when it is stopped (a looping motion, a figure
// with a looped or still part, an endless quake, noise, weather, a loop, cross or wave of no
// length): the one answer every wait on an effect asks, whoever made the effect and with
// whatever words. Only the program's own effects are asked; a plug-in's is taken to end by
// itself. Null: false.
#pragma once

class EffectObject;

bool EffectRunsUntilStopped(EffectObject* effect);
