#include "store/VDRProductContent.h"

namespace {
using C = VDRProductContent;

// A text member that notes a value of another kind instead of dropping it:
// a number or a list where an address belongs is a broken answer, not an
// absent one.
ZT_Member strictText(const char* name, std::optional<std::string> C::*field) {
    ZT_Member m;
    m.name = name;
    m.typeName = [] { return std::string("NSString"); };
    m.get = [field](const ZT_NSObjectJSONSerializable& o) {
        const auto& f = static_cast<const C&>(o).*field;
        return f ? ZT_Value::text(*f) : ZT_Value();
    };
    m.set = [field, name = std::string(name)](ZT_NSObjectJSONSerializable& o, ZT_Value&& v) {
        auto& c = static_cast<C&>(o);
        if (v.isNil()) (c.*field).reset();
        else if (v.isText()) c.*field = std::move(v).takeText();
        else c._wronglyTyped.push_back(name);
    };
    return m;
}
}  // namespace

const ZT_Class& VDRProductContent::classObject() {
    static const auto* c =
        new ZT_Class(ZT_makeClass<C, ZT_NSObjectJSONSerializable>("VDRProductContent", [](ZT_Members<C>& m) {
            m.custom(strictText("ContentUrl", &C::_contentUrl))
                .custom(strictText("Name", &C::_name))
                .custom(strictText("Description", &C::_description))
                .custom(strictText("Price", &C::_price))
                .custom(strictText("PreviewImageUrl", &C::_previewImageUrl));
        }));
    return *c;
}

VDRProductContentMapper::VDRProductContentMapper()
    : VDRJSONMapperBase(&VDRProductContent::classObject(), {}, {}, {}) {}
