/*
 * Converts a boxed value to a small JSON object holding content and type name, and back. Writing
 * visits the variant and builds the text by hand, leaving string escaping to nlohmann::json;
 * reading parses the whole text, picks a branch by type name and checks the content against it.
 * Both directions share the type name constants, so changing one makes values already stored under
 * the old name read back as null.
 */
#include "template/global/json/JSONSerializer.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace Quorvane::Template::Global::Json {

namespace {

// The library adds the quotes and escapes; its dump throws on text that is not valid UTF-8.
std::string Quoted(const std::string& s) {
    return nlohmann::json(s).dump();
}

std::string Wrap(const std::string& content, const char* typeName) {
    return "{\"$content\":" + content + ",\"$type\":" + Quoted(typeName) + "}";
}

} // namespace

std::string JSONSerializer::FormatFloat(float value) {
    std::string text = fmt::format("{:.7g}", value);
    // Gives 3 as 3.0, while 0.5 and 1e+10 already show a point or an exponent. Infinity and NaN
    // would get the suffix too, so Serialize filters them out before calling this.
    if (text.find_first_of(".eE") == std::string::npos)
        text += ".0";
    return text;
}

std::string JSONSerializer::Serialize(const BoxedValue& obj) const {
    struct Writer {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool b) const { return Wrap(b ? "true" : "false", BoolTypeName); }
        std::string operator()(int32_t i) const { return Wrap(std::to_string(i), IntTypeName); }
        std::string operator()(float f) const {
            // JSON has no text for these; they read back as null.
            if (!std::isfinite(f))
                return "null";
            return Wrap(FormatFloat(f), FloatTypeName);
        }
        std::string operator()(const DateTime& d) const {
            return Wrap(Quoted(d.ToIso8601()), DateTimeTypeName);
        }
        std::string operator()(Localization::LanguageType l) const {
            const std::string name = Localization::LanguageTypeName(l);
            if (name.empty())
                throw std::invalid_argument(
                    fmt::format("LanguageType value {0} has no name", static_cast<int>(l)));
            return Wrap(Quoted(name), LanguageTypeName);
        }
        std::string operator()(const StringList& list) const {
            std::string content = "[";
            for (size_t i = 0; i < list.size(); ++i) {
                if (i)
                    content += ',';
                content += Quoted(list[i]);
            }
            content += ']';
            return Wrap(content, StringListTypeName);
        }
    };
    return std::visit(Writer{}, obj);
}

BoxedValue JSONSerializer::Deserialize(const std::string& str) const {
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(str);
    } catch (const nlohmann::json::parse_error& e) {
        // Rethrown as a standard exception, which keeps the JSON library's types out of the
        // callers' code.
        throw std::invalid_argument(e.what());
    }
    if (!doc.is_object())
        return {};
    const auto type = doc.find("$type");
    const auto content = doc.find("$content");
    if (type == doc.end() || content == doc.end() || !type->is_string())
        return {};
    // Both references point into doc, so they are valid only while doc lives unchanged.
    const std::string& name = type->get_ref<const std::string&>();
    const nlohmann::json& c = *content;
    if (name == BoolTypeName) {
        if (c.is_boolean())
            return Box(c.get<bool>());
    } else if (name == IntTypeName) {
        if (c.is_number_integer()) {
            const int64_t v = c.get<int64_t>();
            // The signed read above wraps for numbers beyond the int64 range: 18446744073709551615
            // becomes -1, which would pass the range test below. Comparing the unsigned value
            // first rejects it.
            if (c.is_number_unsigned() &&
                c.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
                return {};
            if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
                return Box(static_cast<int32_t>(v));
        }
    } else if (name == FloatTypeName) {
        // Integers are accepted as well, so a content of 3 reads as 3.0.
        if (c.is_number())
            return Box(c.get<float>());
    } else if (name == DateTimeTypeName) {
        DateTime d;
        if (c.is_string() && DateTime::TryParseIso8601(c.get_ref<const std::string&>(), d))
            return Box(d);
    } else if (name == LanguageTypeName) {
        Localization::LanguageType l;
        if (c.is_string() && Localization::TryParseLanguageType(c.get_ref<const std::string&>(), l))
            return Box(l);
    } else if (name == StringListTypeName) {
        if (c.is_array()) {
            StringList list;
            list.reserve(c.size());
            for (const auto& e : c) {
                // One element that is not a string rejects the whole list, so no partly read list
                // is returned.
                if (!e.is_string())
                    return {};
                list.push_back(e.get<std::string>());
            }
            return Box(list);
        }
    }
    // Also reached when a known type name carries unfitting content, such as Boolean with 1.
    return {};
}

FF_TYPE(JSONSerializer, "Quorvane.Template.Global.Json.JSONSerializer", Engine::Behaviour) {
    t.Implements<IJSONSerializer>().Singleton();
}

} // namespace Quorvane::Template::Global::Json
