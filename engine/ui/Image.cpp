/*
 * Draws a texture or plain colour into the graphic's rectangle as one quad, a nine-part sliced
 * frame, or a partly filled shape. Populate picks the colour and rectangle, fits the aspect ratio
 * if asked, and hands over to the method for the image's type. Current gathers the settings
 * drawing depends on. KeepBuiltState stores that copy and ChangedSinceBuilt compares against it,
 * so a new setting has to be added to Current and to the comparison, or changing it will not cause
 * a rebuild.
 */
#include "engine/ui/Image.hpp"

#include "engine/core/object/GameObject.hpp"

#include <algorithm>
#include <cmath>

namespace Engine {

FF_TYPE(Image, "Engine.Image", Graphic) {
    t.Field("Sprite", &Image::Sprite)
        .Field("Type", &Image::Type)
        .Field("SliceBorder", &Image::SliceBorder)
        .Field("PixelsPerUnit", &Image::PixelsPerUnit)
        .Field("FillCenter", &Image::FillCenter)
        .Field("FillMethod", &Image::FillMethod)
        .Field("FillOrigin", &Image::FillOrigin)
        .Field("FillAmount", &Image::FillAmount)
        .Field("FillClockwise", &Image::FillClockwise)
        .Field("PreserveAspect", &Image::PreserveAspect);
}

namespace {

constexpr float Pi = 3.14159265358979323846f;

Vector3 ToWorld(const Matrix4& m, float x, float y) {
    return Vector3(m * Vector4(x, y, 0, 1));
}

// Fits the rectangle to the texture's aspect ratio, centred on the pivot's side.
RectTransform::Rect Fit(RectTransform::Rect r, const Texture* tex) {
    // Without a usable texture or area there is no ratio to divide by, so the rectangle stays as
    // it is.
    if (!tex || tex->Width() <= 0 || tex->Height() <= 0 || r.width <= 0 || r.height <= 0)
        return r;
    const float aspect = static_cast<float>(tex->Width()) / static_cast<float>(tex->Height());
    // A 200 x 100 rectangle with a square texture is too wide: the width becomes 100 and x moves
    // by 50, leaving equal margins.
    if (r.width / r.height > aspect) {
        const float w = r.height * aspect;
        r.x += (r.width - w) * 0.5f;
        r.width = w;
    } else {
        const float h = r.width / aspect;
        r.y += (r.height - h) * 0.5f;
        r.height = h;
    }
    return r;
}

} // namespace

Image::Settings Image::Current() const {
    Settings s;
    const Texture* tex = Sprite.Get();
    s.sprite = AssetId(tex);
    // The size is kept beside the identity because the same texture object can be resized, which
    // alters the fit and the slice coordinates.
    s.width = tex ? tex->Width() : 0;
    s.height = tex ? tex->Height() : 0;
    s.type = Type;
    s.sliceBorder = SliceBorder;
    s.pixelsPerUnit = PixelsPerUnit;
    s.fillCenter = FillCenter;
    s.fillMethod = FillMethod;
    s.fillOrigin = FillOrigin;
    s.fillAmount = FillAmount;
    s.fillClockwise = FillClockwise;
    s.preserveAspect = PreserveAspect;
    return s;
}

bool Image::Settings::operator==(const Settings& o) const {
    return sprite == o.sprite && width == o.width && height == o.height && type == o.type &&
           Same(sliceBorder, o.sliceBorder) && Same(pixelsPerUnit, o.pixelsPerUnit) &&
           fillCenter == o.fillCenter && fillMethod == o.fillMethod && fillOrigin == o.fillOrigin &&
           Same(fillAmount, o.fillAmount) && fillClockwise == o.fillClockwise &&
           preserveAspect == o.preserveAspect;
}

bool Image::ChangedSinceBuilt() const {
    // The base has its own kept state for colour and placement; the built compared here holds just
    // the image settings.
    return Graphic::ChangedSinceBuilt() || !(Current() == built);
}

void Image::KeepBuiltState() {
    Graphic::KeepBuiltState();
    built = Current();
}

void Image::Populate(DrawList& out, const UiDrawContext& ctx) {
    Engine::Color c;
    RectTransform* rt = DrawableRect(ctx, c);
    if (!rt)
        return;
    const Texture* tex = Sprite.Get();
    RectTransform::Rect r = rt->GetRect();
    const Matrix4& m = rt->LocalToWorldMatrix();
    // A sliced image keeps its whole rectangle, since its borders already hold their proportions
    // while the middle stretches.
    if (PreserveAspect && Type != ImageType::Sliced)
        r = Fit(r, tex);
    // AddSliced divides by the texture size, so a sliced image without a usable texture falls
    // through to the plain quad.
    if (Type == ImageType::Sliced && tex && tex->Width() > 0 && tex->Height() > 0)
        AddSliced(out, m, r, c, tex);
    else if (Type == ImageType::Filled)
        AddFilled(out, m, r, c, tex);
    else
        AddLocalQuad(out, m, r.x, r.y, r.x + r.width, r.y + r.height, 0, 0, 1, 1, c, tex);
}

void Image::AddSliced(DrawList& out, const Matrix4& m, const RectTransform::Rect& r, const Engine::Color& c,
                      const Texture* tex) const {
    const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    // A zero or negative setting counts as 1, which keeps the divisions below valid.
    const float ppu = PixelsPerUnit > 0 ? PixelsPerUnit : 1;
    const float tw = static_cast<float>(tex->Width()), th = static_cast<float>(tex->Height());
    float l = SliceBorder.x / ppu, b = SliceBorder.y / ppu, rr = SliceBorder.z / ppu, t = SliceBorder.w / ppu;
    // Borders larger than the rectangle shrink together.
    if (l + rr > r.width && l + rr > 0) {
        // Borders of 30 and 30 in a width of 40 are scaled by 2/3 to 20 each, so they meet without
        // overlapping.
        const float k = r.width / (l + rr);
        l *= k;
        rr *= k;
    }
    if (b + t > r.height && b + t > 0) {
        const float k = r.height / (b + t);
        b *= k;
        t *= k;
    }
    const float xs[4] = {x0, x0 + l, x1 - rr, x1};
    const float ys[4] = {y0, y0 + b, y1 - t, y1};
    // Texture coordinates use the borders in texels, not the scaled ones, so a shrunken border
    // still shows its full artwork.
    const float us[4] = {0, SliceBorder.x / tw, 1 - SliceBorder.z / tw, 1};
    const float vs[4] = {0, SliceBorder.y / th, 1 - SliceBorder.w / th, 1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1 && !FillCenter)
                continue;
            AddLocalQuad(out, m, xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j], us[i + 1], vs[j + 1], c,
                         tex);
        }
}

void Image::AddFilled(DrawList& out, const Matrix4& m, const RectTransform::Rect& r, const Engine::Color& c,
                      const Texture* tex) const {
    const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    const float amount = Clamp01(FillAmount);
    if (amount <= 0)
        return;
    // The enum is qualified because the member FillMethod hides its name inside the class.
    if (FillMethod == Engine::FillMethod::Horizontal) {
        // The texture is cropped along with the quad, not squeezed: a quarter of a width of 200
        // draws 50 units with u from 0 to 0.25, or from 0.75 to 1 when filling from the right.
        const float w = r.width * amount;
        if (FillOrigin == 1)
            AddLocalQuad(out, m, x1 - w, y0, x1, y1, 1 - amount, 0, 1, 1, c, tex);
        else
            AddLocalQuad(out, m, x0, y0, x0 + w, y1, 0, 0, amount, 1, c, tex);
        return;
    }
    if (FillMethod == Engine::FillMethod::Vertical) {
        const float h = r.height * amount;
        if (FillOrigin == 1)
            AddLocalQuad(out, m, x0, y1 - h, x1, y1, 0, 1 - amount, 1, 1, c, tex);
        else
            AddLocalQuad(out, m, x0, y0, x1, y0 + h, 0, 0, 1, amount, c, tex);
        return;
    }
    AddRadial(out, m, r, c, tex, amount);
}

// A fan from the centre, sampled at every rectangle corner it passes so the
// edges stay straight.
void Image::AddRadial(DrawList& out, const Matrix4& m, const RectTransform::Rect& r, const Engine::Color& c,
                      const Texture* tex, float amount) const {
    const Vector2 centre(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
    const float hw = r.width * 0.5f, hh = r.height * 0.5f;
    if (hw <= 0 || hh <= 0)
        return;
    const float startAngles[4] = {-Pi / 2, 0, Pi / 2, Pi}; // bottom, right, top, left
    const float start = startAngles[std::clamp(FillOrigin, 0, 3)];
    // Angles grow counter-clockwise with y up, so a clockwise fill has a negative sweep.
    const float sweep = amount * 2 * Pi * (FillClockwise ? -1.0f : 1.0f);
    std::vector<float> angles;
    const int steps = 32;
    for (int i = 0; i <= steps; ++i)
        angles.push_back(start + sweep * static_cast<float>(i) / steps);
    const float cornerAngles[4] = {std::atan2(hh, hw), std::atan2(hh, -hw), std::atan2(-hh, -hw),
                                   std::atan2(-hh, hw)};
    // atan2 gives angles within one turn around zero, while the sweep can lie between -2.5 and 3
    // times Pi. Shifting each corner by up to two turns finds it wherever the sweep passes.
    for (float ca : cornerAngles)
        for (int k = -2; k <= 2; ++k) {
            const float a = ca + static_cast<float>(k) * 2 * Pi;
            const float lo = std::min(start, start + sweep), hi = std::max(start, start + sweep);
            // The ends are excluded because the regular samples already contain them.
            if (a > lo && a < hi)
                angles.push_back(a);
        }
    // Sorting puts the corners between the samples and makes the fan run counter-clockwise for
    // both fill directions.
    std::sort(angles.begin(), angles.end());
    std::vector<Vector3> pos;
    std::vector<Vector2> uv;
    std::vector<Engine::Color> cols;
    std::vector<uint32_t> tris;
    auto addPoint = [&](Vector2 p) {
        pos.push_back(ToWorld(m, p.x, p.y));
        uv.push_back({(p.x - r.x) / r.width, (p.y - r.y) / r.height});
        cols.push_back(c);
    };
    addPoint(centre);
    for (float a : angles) {
        const Vector2 d(std::cos(a), std::sin(a));
        // The ray is stretched until it meets the nearer edge. With half sizes 50 and 25 at 45
        // degrees, tx is 70.7 and ty 35.4, so the point lies (25, 25) from the centre, on the top
        // edge. A ray almost parallel to an edge pair gets a huge distance instead of a division
        // by zero, and the other pair decides.
        const float tx = std::abs(d.x) > 1e-6f ? hw / std::abs(d.x) : 1e30f;
        const float ty = std::abs(d.y) > 1e-6f ? hh / std::abs(d.y) : 1e30f;
        addPoint(centre + d * std::min(tx, ty));
    }
    // Point 0 is the centre, and each triangle joins it to two neighbouring edge points. At a full
    // fill the first and last edge points coincide, which closes the shape.
    for (uint32_t i = 1; i + 1 < pos.size(); ++i)
        tris.insert(tris.end(), {0, i, i + 1});
    out.AddTriangles(pos, uv, cols, tris, tex);
}

} // namespace Engine
