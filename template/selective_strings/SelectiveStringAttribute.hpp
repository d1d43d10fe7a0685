#pragma once
#include <string>
#include <utility>
#include <vector>

namespace Quorvane::Template::SelectiveStrings {

// Marks a string settings field whose value should be one of the tags of the
// named lists of SelectiveStringTagsContainer. Registry metadata for the data
// tools (the sound data generator checks its tags against it); nothing checks
// it at run time.
class SelectiveStringAttribute {
public:
    explicit SelectiveStringAttribute(std::vector<std::string> validTagsContainerName)
        : ValidTagsContainerName(std::move(validTagsContainerName)) {}

    const std::vector<std::string> ValidTagsContainerName;

    struct MarkedField;
    // The mark of a field, none when it carries none.
    static const SelectiveStringAttribute* Find(const std::string& typeName, const std::string& fieldName);
    // Every marked field, in registration order.
    static const std::vector<MarkedField>& All();
    // The tags a marked field may take: the union of its lists that the
    // container defines (a list it does not define offers no fixed choice).
    static std::vector<std::string> ValidTags(const SelectiveStringAttribute& attribute);
};

struct SelectiveStringAttribute::MarkedField {
    std::string typeName; // full dotted type name
    std::string fieldName;
    SelectiveStringAttribute attribute;
};

} // namespace Quorvane::Template::SelectiveStrings
