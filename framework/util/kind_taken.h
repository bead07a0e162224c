// A kind read that only picks the way for an object a handler takes whatever its kind (a switch
// over a part's type where every case serves). It goes through the one kind look-up of the watch,
// lookup_report::Kind, as every test of the kind of what a script's word named does
// (scripts/check_kind_tests fails on one beside it), and tells it the object was taken.
#pragma once

#include <cstdint>

#include "framework/util/lookup_report.h"

namespace lookup_report {

template <class KindValue>
KindValue KindTaken(std::uint32_t word, KindValue kind) {
    Kind(word, true);
    return kind;
}

template <class KindValue>
KindValue KindTaken(const void* object, KindValue kind) {
    KindOf(object, true);
    return kind;
}

}  // namespace lookup_report
