#pragma once
#include <string>

// One layer transition type with one subtype, by their platform names.
class ZT_TransitionDescriptor {
public:
    ZT_TransitionDescriptor(std::string type, std::string subtype)
        : _type(std::move(type)), _subtype(std::move(subtype)) {}

    const std::string& type() const { return _type; }
    void setType(std::string type) { _type = std::move(type); }
    const std::string& subtype() const { return _subtype; }
    void setSubtype(std::string subtype) { _subtype = std::move(subtype); }

private:
    std::string _type;
    std::string _subtype;
};
