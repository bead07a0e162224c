// A kind read that only picks the way for an object a handler takes whatever its kind (a switch
// over a part's type where every case serves). It stands where every test of the kind of what a
// script's word named goes through the watch (scripts/check_kind_tests fails on one beside it),
// and tells it the object was taken as a find does: a refusal of the word's kind that a check
// made before stands, since a handler that refused a word and still reads its kind on the way
// (leaving the object as it is) has not taken it.
#pragma once

#include <cstdint>

#include "framework/util/lookup_report.h"

namespace lookup_report {

template <class KindValue>
KindValue KindTaken(std::uint32_t word, KindValue kind) {
    Found(word, true);
    return kind;
}

template <class KindValue>
KindValue KindTaken(const void* object, KindValue kind) {
    Found(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(object)), true);
    return kind;
}

}  // namespace lookup_report
