// UiPartDeletionHook: told by the UI panel before it deletes one of its parts, on every path
// that deletes (one part, by tag, all of them, the panel's destructor). The part is still whole
// and still findable through the panel when the hook runs. Holders outside the panel that name a
// part (the game's current choice list, pins on the objects a part keeps) let go of it there.
//
// The hook must not create or delete parts from inside the notice.
#pragma once

class UiPart;

class UiPartDeletionHook {
public:
    virtual void OnPartDeleting(UiPart* part) = 0;

protected:
    ~UiPartDeletionHook() = default;
};
