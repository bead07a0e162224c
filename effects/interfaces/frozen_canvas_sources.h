// A snapshot motion (bg_panime) that froze a canvas shows its snapshot there and keeps the picture
// the canvas showed before, to give it back at its end. Whoever gives a frozen canvas's owner a
// copy of that picture in its place (a page that stops sharing its picture with the other page)
// has the motion give back the copy instead: the picture itself now belongs to someone else.
// The copy is then a picture the motion keeps to put back: whoever frees it must end the motion
// first, so the caller files it for each motion answered, as the motion's set-up filed the
// picture it took.
// Used on the thread that runs the effects.
#pragma once

#include <vector>

class Canvas;
class EffectObject;
class Surface;

// Every motion frozen on `canvas` that is to give back `from` gives back `to` instead; the
// motions that now keep `to`.
std::vector<EffectObject*> MoveFrozenSource(const Canvas* canvas, Surface* from, Surface* to);
