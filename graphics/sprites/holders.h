// Who may keep a pointer or reference to an object someone else frees: a picture or any
// surface, a canvas, a screen, a sprite list, a sprite or any drawable, a cell image, animation
// or image-set data, a font, a sound buffer, a transition, a UI part or a view of one, a task or
// an effect, a listener or a lender, the TGS frame and its layer records, a file object.
//
// The objects: each class below, every class that derives from one (through any template it
// derives from), and their bases, since a pointer typed as a base may point at one. A "script
// object" is also named by a script's word: a test of its kind in a handler's reach goes through
// the look-up watch (scripts/check_kind_tests).
// - script object: Surface   a picture or any surface
// - object: ScreenBuffer   a screen, by its buffer (the screens are surfaces, whose kinds the casts tell)
// - script object: Canvas   a canvas
// - script object: SpriteList   a sprite list
// - script object: Drawable   a sprite or any drawable
// - script object: DeviceDrawable   a drawable of the screen device
// - script object: PointerSprite   the mouse's view of a drawable it draws as the pointer
// - script object: CellImage   a cell image
// - script object: QagAnimation   animation data
// - script object: QadAnimation   animation data
// - script object: QgmSpriteGroup   image-set data
// - script object: QgmPartGroup   image-set data
// - script object: Font   a font
// - script object: SoundBuffer   a sound buffer
// - script object: TransCallback   a transition
// - script object: UiPart   a UI part
// - script object: UiPartGroup   a UI part group
// - script object: ScheduledTask   a task or an effect
// - script object: TgsFrame   the TGS frame
// - script object: FileStream   a file object
// - object: Texture   a texture
// - object: SpriteListNode   a sprite list's entry
// - object: DeviceDrawableList   the device's drawable list
// - object: UiPartGroup::Node   a part group's entry
// - object: ObjectDeletionListener   a listener of the screen device's deletion notice
// - object: UiPartDeletionListener   a listener of a UI part's deletion
// - object: UiPartDeletionHook   the hook of a UI part's deletion notice
// - object: SliderListener   a slider's listener
// - object: ObjectLender   an object that lends
// - object: CanvasPictureLender   the device's lender of canvas pictures
// - object: ImeModeIndicatorBase   a text box's IME mode indicator
// - object: TgsPartView   a view of a TGS part
// - object: TgsWindowView   a TGS window view
// - object: TgsChoiceListView   a TGS choice-list view
// - object: TgsPartGroupView   a TGS part group view
// - object: TgsScreenBuilder   the TGS screen builder
// - object: TgsHistoryScreen   the TGS history screen
// - object: BackgroundLayer   a TGS layer record
// - object: SpriteSlot   a TGS sprite slot
// - object: TextWindowItem   a text window's item
//
// Whatever a handler's reach compares, switches on or tests of a script object (the answer of a
// member function, a number, a flag or an enumerator, or a field) tells its kind, and so does a
// question its classes answer with constants of their own however it is read: a refusal by it
// goes through the look-up watch (scripts/check_kind_tests). A member that tells a setting or a
// state, whatever the kind, says so where it is declared, in a comment on its line or the line
// just above that begins "not a kind question:" and says why; an override says it through the
// method it overrides.
//
// Every member that keeps one (a field, an array, a container of pointers, a pointer to a smart
// pointer, a void pointer, a template parameter the template is instantiated over one with, a
// callable that is handed one or a lambda that captures one, an address kept as a number, a
// pointer typed as a base of one), and every variable at namespace scope or static in a function
// that does, names at its declaration, in a comment on that line or the line just above, the one
// way it hears that the object goes: "held: <tag>", a tag from the list below. So does a call
// whose body the tree does not hold (Win32's, the C run-time's, a pointer to a function) handed
// one, or its bits, through a parameter that is no object's and not read-only (a void pointer, a
// number such as an LPARAM or a LONG_PTR, a pointer to bytes, an ellipsis), or handed the address
// of a pointer to one: a window's place (SetWindowLongPtr, SetPropA), a thread's or a callback's.
// One that keeps nothing past the call (a message sent and answered) says so instead on its
// statement, "not kept: why".
// scripts/check_holders finds every such holder by its type and fails on one without a tag, on a
// tag this list does not have, and on "held: UNHEARD", which marks a holder that nothing tells
// yet and that waits for a mend. It fails too on a declaration it cannot read (a macro from
// outside the tree, a template over such an object it does not know, a decltype, an auto whose
// initialiser names no type): write it so that it reads.
//
// Nobody keeps a raw pointer taken out of a shared pointer (what Sprite::Cache() answers): the
// object lives while some share of it does, and its owner drops its share without a word, so no
// way below covers it. A keeper holds a share (Sprite::SharedCache()); the check fails on a
// statement that stores such a pointer in a member, a field, a lasting variable or a container,
// or hands it to a function that keeps it (a setter), unless that statement names a way itself.
// A share made on such an object with a deleter of its own may own nothing: its statement names
// the way too.
//
// A void pointer that keeps no object at all is named here instead, one member or variable per
// line with its file and its reason ("// - not held: path/file.h Class::member   why",
// "::variable" at namespace scope), so that another class of the same name is not excused:
// - not held: framework/files/global_alloc_block.h GlobalBlock::block   file data in a GlobalAlloc block, no object.
// - not held: framework/interfaces/kq_vorbis.h vorbis_info::codec_setup   the decoder library's own state inside its structure.
// - not held: framework/plugins/plugin_module.h PluginObjectExports::getObject   the address of a plug-in's export.
// - not held: framework/plugins/plugin_object_tracker.cpp HostTable::original   the method table of a plug-in's class, in its module.
// - not held: framework/plugins/plugin_object_tracker.cpp HostTable::words   the host's copy of a method table: function addresses.
// - not held: framework/plugins/plugin_object_tracker.cpp TrackerState::tables   the host tables by the plug-in method table they copy.
// - not held: framework/plugins/spi_support.cpp ::g_configDialogs   the addresses of plug-in dialog functions, no object.
//
// A canvas lives inside a screen, and a swap of canvases moves it to another screen; a picture
// lives in the screen device's lists or inside another object (a screen's back buffer, a UI
// part, a cell image, a frame page), and its owner frees or replaces it when it likes. So a way
// that names the object by where it lived when taken hears nothing once it moves: each way
// below hears of the object itself, wherever it lives now.
//
// - held: task-table   a task a command started (or a task another holder keeps through its
//   owner slot) is filed in the command task table under the word of each listed object it
//   uses, besides the screen it came from. Before the screen device deletes one (the deletion
//   notice), the table cancels every task that uses it: a screen's notice ends the users of the
//   canvas and back buffer that screen holds at that moment, and an owner that frees a picture
//   living inside it calls ScreenDevice::PictureGoing first. The task reaches its end state
//   while the object is still whole and never reads it again.
// - held: device-detach   a sprite, clone, device drawable, text picture or canvas background
//   showing a picture, texture or font: the device lets go of it when the object goes
//   (ScreenDevice::DetachSurface, the drawables' ForgetSurface, the text pictures' ForgetFont).
//   A picture a lent or cloned sprite shows is lent to the device, and so is every canvas
//   background moved to another screen: an exchange of backgrounds lends both itself
//   (ScreenCore::ExchangeBackgrounds, through the CanvasPictureLender the device gives each
//   screen it lists), whatever reached it (255, 257, the next 256, a transition's last frame,
//   the frame's end of it), and so does a swap of canvases (ScreenCore::SwapCanvases), whoever
//   asked for it (255, a scenes transition's end, the frame's page flips). The picture then
//   tells the device itself when its owner (a part, an effect's snapshot or composite, a frame
//   page) deletes it (ScreenDevice::PictureGoing); an owner that only frees its pixels (a frame
//   page's snapshot when the page thaws) calls PictureGoing first.
// - held: pin   a pin on the screen (ScreenDevice::Pin, the frame's holds through the screen
//   services), which refuses its release while the holder keeps it.
// - held: pinned-word   the message text's target and font: the device's deletion notice lets
//   go of both when the dying object's word is one 470 kept (MessageTargetsOnObjectDeleting),
//   also for a lent picture its owner frees; a listed target and the font carry a pin besides,
//   so that no release command frees them meanwhile.
// - held: panel-listener   the UI panel hears the screen device's deletion notice and its own
//   parts' deletions, and drops the object from every part (UiPart::DropReferencesTo), from its
//   part group and from its own bound canvas and lists (UiPanel::OnObjectDeleting). When a
//   screen goes, every part lets go of each list that lives in it (its canvas's own list and
//   overlay), whatever canvas the panel is bound to by then.
// - held: part-notice   a UI part's deletion notice (UiPartDeletionHook, the game's
//   UiPartDeletionListener): the panel raises it on every path that deletes a part, and the
//   holder forgets the part while it is still whole.
// - held: cell-listener   the cell images hear the screen device's deletion notice (a deleted
//   sprite leaves their targets, a deleted target image ends their tasks and is forgotten), and
//   a cell image's users forget it before the script's lists delete it
//   (UiPartsForgetCellImage).
// - held: deletion-listener   the holder, or the object that keeps it, is itself a listener of
//   the screen device's deletion notice (ObjectDeletionListener) and lets go there, or the
//   notice is relayed to it: the TGS frame's windows, choice list and bar sprite sit in its
//   screen's overlay list (the frame gives a screen made without one a list of its own,
//   ScreenCore::MakeOverlay), which every swap of canvases leaves with that screen and which goes
//   only with it; the frame pins its screen, and should the screen go all the same the command
//   services relay its deletion to TgsFrame::ScreenGoing, which takes the parts out of the list.
// - held: owner-slot   the task writes null into its owner's slot (ScheduledTask::SetOwner,
//   TaskPointer) when it is cancelled, cleared or deleted.
// - held: back-pointer   the two objects point at each other, and whichever goes first clears
//   the other's pointer (a canvas and its overlay list, a drawable and its list, a part and its
//   group, the check parts of one radio group).
// - held: owner-ends   the object (or the owner of both) ends the holder before the object
//   goes: a sound buffer or channel cancels its fade task, a text box its caret's blink task,
//   the TGS frame its bar fade (which shows the bar buttons' sprites, owned by the panel) before
//   any SOB code it runs and when its screen closes.
// - held: key   kept only as a word or key: compared, or handed to a script as a handle word,
//   never read through. Every use of a handle word goes through the device's or the panel's
//   handle tables, which refuse a word whose object went.
// - held: leaves   the holder is a list, table or slot the object is entered in, and the object
//   (or its owner, where it frees it) takes itself out before it goes: the handle tables, the
//   device's deletion listeners, the freezing background animations, the panel the part notice
//   is connected to, the builder the notice tells.
// - held: outlives   the object belongs to the application (its panel, its part group) and lives
//   until the program ends, after every holder.
// - held: own   the member is the owner: it frees the object itself (a raw owning pointer kept
//   for layout or for a custom release).
// - held: parent   the object owns the holder (directly or through its members), so the holder
//   goes before or with it.
// - held: same-owner   one owner keeps both the holder and the object and frees them in an
//   order that ends the holder's use first; no command or other owner frees the object alone.
// - held: call   the holder lives for one call only (a record on the stack, a guard, a job),
//   and the caller keeps the object for that call; or it reads the object only inside the call
//   that made it: the TGS frame's screen builder and its window and choice-list views are made
//   at an opening with the canvas the screen shows then (BindParts), and read it only while that
//   opening builds its parts.
#pragma once
