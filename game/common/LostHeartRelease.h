#pragma once
// A load the character lets go of when it loses a heart on a hidden floor (a carried numbered
// block). The character's level logic looks for one among the character's children and calls it;
// the load itself knows what letting go means for it.
namespace kw {

class LostHeartRelease {
public:
    virtual void ReleaseOnLostHeart() = 0;

protected:
    ~LostHeartRelease() = default;
};

}  // namespace kw
