// A snapshot motion (bg_panime) that froze a canvas shows its snapshot there and keeps the picture
// the canvas showed before, to give it back at its end. Whoever gives a frozen canvas's owner a
// copy of that picture in its place (a page that stops sharing its picture with the other page)
// has the motion give back the copy instead: the picture itself now belongs to someone else.
// Used on the thread that runs the effects.
#pragma once

class Canvas;
class Surface;

// Every motion frozen on `canvas` that is to give back `from` gives back `to` instead.
void MoveFrozenSource(const Canvas* canvas, Surface* from, Surface* to);
