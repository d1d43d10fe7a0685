/*
 * Paints one plate of the menu's level path from a level, a star count and a state, and registers
 * its scene-set fields. Show does all the drawing and skips widgets that are not set.
 */
#include "template/local/menu/LevelPlate.hpp"

#include <string>

namespace Quorvane::Template::Local::Menu {

void LevelPlate::Show(int level, int bestStars, State state) {
    shownLevel = level;
    // Stars count only on a won level: Show(4, 3, State::Next) writes "5" and leaves the star
    // slots dim, despite the 3 passed in.
    shownStars = state == State::Won ? bestStars : 0;
    shownState = state;
    if (Engine::Image* f = face.Get())
        f->Color = state == State::Won ? wonColor : state == State::Next ? nextColor : lockedColor;
    if (Engine::Text* n = number.Get()) {
        n->SetText(std::to_string(level + 1));
        // Dark on the light plate of a won level, white on the coloured ones.
        n->Color = state == State::Won ? Engine::Color(0.2f, 0.24f, 0.4f, 1) : Engine::Color(1, 1, 1, 1);
    }
    // The images light up from the front: with shownStars = 2, indices 0 and 1 take starColor and
    // index 2 takes slotColor.
    for (size_t i = 0; i < stars.size(); ++i)
        if (Engine::Image* s = stars[i].Get())
            s->Color = static_cast<int>(i) < shownStars ? starColor : slotColor;
}

FF_TYPE(LevelPlate, "Quorvane.Template.Local.Menu.LevelPlate", Engine::Behaviour) {
    t.Field("face", &LevelPlate::face)
        .Field("number", &LevelPlate::number)
        .Field("stars", &LevelPlate::stars)
        .Field("wonColor", &LevelPlate::wonColor)
        .Field("nextColor", &LevelPlate::nextColor)
        .Field("lockedColor", &LevelPlate::lockedColor)
        .Field("starColor", &LevelPlate::starColor)
        .Field("slotColor", &LevelPlate::slotColor);
}

} // namespace Quorvane::Template::Local::Menu
