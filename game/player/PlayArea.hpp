#pragma once
#include "template/global/ads/IAdsBannerView.hpp"
#include "template/kestrin/core/IBean.hpp"

#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/render/Camera.hpp"

#include <vector>

namespace Game {

// The play area: the rectangle the point she hangs from is kept in. Its x
// range bounds world x, its y range world z.
//
// With a camera it is what the player sees: the part of the plane she falls in
// that shows between the HUD at the top of the screen and the banner strip at
// its bottom, less the reach of her body on every side, so that wherever the
// point goes all of her stays in sight. It follows the camera, the screen's
// shape and the HUD's layout frame by frame. Without a camera it is the
// rectangle of this object's rect transform (a fixed area).
class PlayArea : public Engine::Behaviour, public virtual Quorvane::Template::Kestrin::Core::IBean {
    FF_OBJECT(PlayArea)
public:
    using Rect = Engine::RectTransform::Rect;

    // Scene settings.
    Engine::Ref<Engine::Camera> camera;
    // The body whose height the area lies at.
    Engine::Ref<Engine::Transform> plane;
    // Screen-space widgets over the top of the play: the area ends below the lowest active one.
    std::vector<Engine::Ref<Engine::RectTransform>> hud;
    // How far her body reaches from the point she hangs from, world units, in
    // any direction (her limbs flutter above and below the plane too).
    float reach = 1.2f;
    // Screen pixels kept clear at the sides and next to the HUD and the banner.
    float screenMargin = 4;

    // Injected (optional): the banner strip, whose place at the bottom is not play.
    Quorvane::Template::Global::Ads::IAdsBannerView* bannerView = nullptr;

    // The area in world units (x, y: the lower left corner): where the point
    // can be with a ball of `reach` around it showing inside the band. Where
    // the band is narrower than her body, the area is its middle line.
    Rect World() const;
    // The screen band the play shows in, pixels from the lower left corner:
    // the whole screen less the HUD above and the banner below.
    Rect Band() const;
    // The largest rectangle of the plane inside the band (before her reach is
    // taken off). False, leaving `out` alone, when the band does not meet the
    // plane in front of the camera.
    bool Seen(Rect& out) const;

private:
    Rect FixedArea() const;
    // The last area, for frames in which the camera does not look at the plane.
    mutable Rect lastArea{};
    mutable bool hasArea = false;
};

} // namespace Game
