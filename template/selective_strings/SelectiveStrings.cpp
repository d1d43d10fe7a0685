/*
 * Keeps the fixed tag lists and the table that says which string fields take their values from
 * which lists. A lookup goes from a type and field name through the table to a mark, and from the
 * list names in that mark to the tags themselves. Lists are tied to marks by name only, so a
 * list's name must be spelt the same in the table and in the container's lookup.
 */
#include "template/selective_strings/SelectiveStringAttribute.hpp"
#include "template/selective_strings/SelectiveStringTagsContainer.hpp"
#include "template/selective_strings/SoundType.hpp"

namespace Quorvane::Template::SelectiveStrings {

// Built at static initialisation, so a static initialiser in another source file must not count on
// this list being filled already.
const std::vector<std::string> SelectiveStringTagsContainer::SoundTypes = {
    SoundType::None,       SoundType::ButtonClick, SoundType::BackgroundMusic, SoundType::WinSound,
    SoundType::LooseSound, SoundType::CoinUp,      SoundType::Inpact,          SoundType::Whoosh,
    SoundType::Star1,      SoundType::Star2,       SoundType::Star3,           SoundType::CoinCount};

const std::vector<std::string> SelectiveStringTagsContainer::BaseSceneNames = {"Global", "Menu", "Game"};

// The match is exact, case included. The pointer leads to a static list that the caller does not
// own.
const std::vector<std::string>* SelectiveStringTagsContainer::Find(const std::string& containerName) {
    if (containerName == "SoundTypes")
        return &SoundTypes;
    if (containerName == "BaseSceneNames")
        return &BaseSceneNames;
    return nullptr;
}

// The marked fields are listed here by type name rather than next to each
// class, so that the tools can read them without linking the screens.
const std::vector<SelectiveStringAttribute::MarkedField>& SelectiveStringAttribute::All() {
    // Built on the first call and kept until the program ends, so references and pointers into the
    // table stay valid.
    static const std::vector<MarkedField> marks = [] {
        const std::string sound = "Quorvane.Template.Global.Sound.";
        std::vector<MarkedField> m;
        auto add = [&m](std::string type, std::string field, std::vector<std::string> lists) {
            m.push_back({std::move(type), std::move(field), SelectiveStringAttribute(std::move(lists))});
        };
        // Field names are compared exactly: this one is "sound", while the next two types have
        // "Sound".
        add(sound + "ButtonClickSound", "sound", {"SoundTypes"});
        add(sound + "OnSliderValueChangeSound", "Sound", {"SoundTypes"});
        add(sound + "PointerDownSound", "Sound", {"SoundTypes"});
        add(sound + "SoundInfo", "soundType", {"SoundTypes"});
        add("Quorvane.Template.Global.BackgroundMusic.BackgroundMusicManager", "soundType", {"SoundTypes"});
        add("Quorvane.Template.Local.Pause.PauseUIController", "sceneToLoad", {"BaseSceneNames"});
        add("Quorvane.Template.Local.Menu.MenuUIController", "sceneToLoad", {"BaseSceneNames"});
        add("Quorvane.Template.Local.GameResult.GameResultUIController", "menuScene", {"BaseSceneNames"});
        add("Quorvane.Template.Local.GameResult.GameResultUIController", "gameScene", {"BaseSceneNames"});
        // The container defines no list of this name, so ValidTags gives an empty result for this
        // field.
        add("Quorvane.Template.Global.Loading.SceneBackgroundsPack", "SceneName", {"LocationSceneNames"});
        return m;
    }();
    return marks;
}

// The pointer leads into the table of All, so it can be kept without copying the mark.
const SelectiveStringAttribute* SelectiveStringAttribute::Find(const std::string& typeName,
                                                               const std::string& fieldName) {
    for (const MarkedField& f : All())
        if (f.typeName == typeName && f.fieldName == fieldName)
            return &f.attribute;
    return nullptr;
}

std::vector<std::string> SelectiveStringAttribute::ValidTags(const SelectiveStringAttribute& attribute) {
    std::vector<std::string> out;
    // Tags come in the order of the list names, and a tag found in two lists appears twice. A mark
    // with just "BaseSceneNames" gives Global, Menu, Game.
    for (const std::string& name : attribute.ValidTagsContainerName)
        if (const std::vector<std::string>* list = SelectiveStringTagsContainer::Find(name))
            out.insert(out.end(), list->begin(), list->end());
    return out;
}

} // namespace Quorvane::Template::SelectiveStrings
