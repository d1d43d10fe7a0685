#pragma once
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace Tools::Localization {

// Every character each font must hold for the assets under `assets` to be
// drawn whole, by font asset name ("DejaVuSans.ttf"); what a subset of a font
// must keep. Drawn are:
//  - every translation of a language and the language's name, in the
//    language's font (the global scene's SpecificParametrs, else its row of
//    the language table);
//  - the text of every label of the scenes and object templates, in the
//    label's font, or in every language's font when a LocalizedFont sets it
//    (a LocalizedText label shows translations, counted above);
//  - the options of every drop-down, in its caption's font;
//  - what code writes into labels (numbers, "%", the names of promoted apps),
//    in every font of the list;
//  - printable ASCII in the built-in font, which draws the labels that name
//    no font.
// Throws std::runtime_error naming a file that cannot be read.
std::map<std::string, std::set<char32_t>> CharactersEachFontDraws(const std::filesystem::path& assets);

// "U+0020-007E,U+00E9": code points as ranges, the form font subsetters read.
std::string UnicodeRanges(const std::set<char32_t>& characters);

} // namespace Tools::Localization
