// DATA/BG.TXT: the background list that gives backgrounds their tint class.
#include "scenario/tgs/background_list.h"
#include "scenario/tgs/tgs_frame.h"

std::int32_t TgsFrame::ReadBackgroundList(const char* name) {
    m_backgroundList.clear();
    TgsFileImage image;
    if (!name || !ReadWholeFile(name, image)) return 1;
    return ParseBackgroundList(image.data, image.size, &m_backgroundList);
}

std::int32_t TgsFrame::TintClassOf(const char* name) const { return BackgroundTintClass(m_backgroundList, name); }
