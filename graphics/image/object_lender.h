// ObjectLender: who hears that an object it lent out has ended. Some objects belong to an owner
// of their own (a screen's transition work image, a cell image's strip, a UI part's sprite) while
// scripts are handed their word; the screen device lends such an object its lookup tables, so
// the commands of its family find it, and marks the object with itself. When the owner deletes
// the object, the object tells its lender first, which lets go of it everywhere and forgets the
// word, so a word kept by a script is refused from then on instead of naming freed memory.
#pragma once

class ScreenBuffer;

class ObjectLender {
public:
    // object: the image (its Surface side is the word) or the drawable; still whole.
    virtual void LentObjectGone(const void* object) = 0;

protected:
    ~ObjectLender() = default;
};

// Lends the picture a screen's canvas shows the same way (the screen device, for the screens it
// lists): a background an exchange moved to another screen's canvas is one its owner no longer
// knows there, and lent, every canvas showing it lets go of it when its owner frees it.
class CanvasPictureLender {
public:
    virtual void LendCanvasPicture(ScreenBuffer* screen) = 0;

protected:
    ~CanvasPictureLender() = default;
};
