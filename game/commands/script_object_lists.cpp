#include "game/commands/script_object_lists.h"

#include "game/commands/animation_data_commands.h"
#include "game/commands/file_commands.h"
#include "game/commands/ui_part_operation_commands.h"
#include "game/script/handed_memory.h"

ScriptObjectList<QagAnimation>& QagList() {
    static ScriptObjectList<QagAnimation> list;
    return list;
}

ScriptObjectList<QadAnimation>& QadList() {
    static ScriptObjectList<QadAnimation> list;
    return list;
}

ScriptObjectList<CellImage>& CellImageList() {
    static ScriptObjectList<CellImage> list;
    return list;
}

ScriptObjectList<FileStream>& FileStreamList() {
    static ScriptObjectList<FileStream> list;
    return list;
}

std::int32_t AddQagAnimation(std::uint32_t* outHandle, const char* fileName, bool indexed) {
    return QagList().Add(outHandle, [&](QagAnimation& qag) { return qag.Load(fileName, indexed); });
}

std::int32_t AddQadAnimation(std::uint32_t* outHandle, const char* fileName) {
    return QadList().Add(outHandle, [&](QadAnimation& qad) { return qad.Load(fileName); });
}

std::int32_t AddCellImage(std::uint32_t* outHandle,
                          const std::function<std::int32_t(CellImage&)>& setUp) {
    return CellImageList().Add(outHandle, [&](CellImage& cells) { return setUp(cells); });
}

// A script file object keeps what it loads in handed memory: scripts read and change the data in
// place, and a word left in it once it goes is refused.
std::int32_t AddFileStream(std::uint32_t* outHandle) {
    return FileStreamList().Add(
        outHandle,
        [](FileStream& file) {
            file.SetBlockMemory(&handed_memory::ForLoadedFiles());
            return 0;
        },
        1);
}

void ClearScriptObjectLists() {
    // The tasks that draw from the members end while the members are whole.
    CancelAnimationsOfScriptObjects();
    CellImageList().ForEach([](CellImage& cells) { UiPartsForgetCellImage(&cells); });
    QagList().Clear();
    QadList().Clear();
    CellImageList().Clear();
    DropFileDataRegions();
    FileStreamList().Clear();
}
