#pragma once
// A marker that an object is a confetti effect: no data and no behaviour of its own.
#include "engine/core/Reflect.h"

namespace kw {

class Confeti : public Behaviour {
public:
    KW_COMPONENT(Confeti, Behaviour)
};

}  // namespace kw
