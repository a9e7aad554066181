#pragma once
#include <compare>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/BindWeak.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Text.h"
#include "platform/system/DeviceInfo.h"

namespace platform::ui {

using graphics::Color;
using graphics::Image;
using graphics::Point;
using graphics::Rect;
using graphics::Size;
using ImageRef = std::shared_ptr<const graphics::Image>;

class View;
class Window;
class ViewController;
class NavigationController;
class TabBarController;

// Why something failed: a domain, a code and a text for people.
struct Error {
    std::string domain;
    int code = 0;
    std::string description;
};

// A row of a table: section, then row.
struct IndexPath {
    int section = 0;
    int row = 0;
    bool operator==(const IndexPath&) const = default;
    auto operator<=>(const IndexPath&) const = default;
};

// A reference that does not keep its object alive. Made from a shared or weak
// pointer it notices when the object goes; made from a plain pointer (a
// delegate set inside its owner's constructor, where no shared pointer exists
// yet) it trusts the owner to clear it in time, so that case is spelled out:
// WeakRef<D>(ptr), or delegateRef<D>(this).
template <typename T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(std::nullptr_t) {}
    // A shared pointer that owns nothing (a plain pointer handed out as one)
    // is kept as a plain pointer.
    template <typename U>
    WeakRef(const std::shared_ptr<U>& p) : _raw(p.get()), _tracked(p != nullptr && p.use_count() > 0) {
        if (_tracked) _weak = std::shared_ptr<T>(p);
    }
    template <typename U>
    WeakRef(const WeakRef<U>& o) : _weak(o._weak), _raw(o._raw), _tracked(o._tracked) {}
    template <typename U>
    WeakRef(const std::weak_ptr<U>& p) : _weak(std::weak_ptr<T>(p)), _tracked(true) {
        _raw = _weak.lock().get();
        if (!_raw) _tracked = false;
    }
    explicit WeakRef(T* raw) : _raw(raw) {}

    // The object, or none once it is gone. A plain-pointer reference hands out
    // a pointer that does not own.
    std::shared_ptr<T> lock() const {
        if (_tracked) return _weak.lock();
        if (!_raw) return {};
        return std::shared_ptr<T>(std::shared_ptr<T>{}, _raw);
    }
    bool isSet() const { return _raw != nullptr; }
    // Identity, also after the object went.
    const void* identity() const { return _raw; }
    bool refersTo(const void* p) const { return p && p == static_cast<const void*>(_raw); }

private:
    template <typename U>
    friend class WeakRef;
    std::weak_ptr<T> _weak;
    T* _raw = nullptr;
    bool _tracked = false;
};

// `self` as its delegate interface D: tracked while a shared pointer owns
// `self`, else (inside its constructor) a plain reference that its owner
// clears in time.
template <typename D, typename T>
WeakRef<D> delegateRef(T* self) {
    if (auto tracked = base::asDelegate<D>(self)) return WeakRef<D>(tracked);
    return WeakRef<D>(static_cast<D*>(self));
}

// The device's orientation is platform::system's (0 unknown ... 6 face down).
using DeviceOrientation = system::DeviceOrientation;

// Orientation of the user interface; values 1 and 2 portrait, 3 and 4 landscape
// (3 follows the device's value 3, 4 its value 4).
enum class InterfaceOrientation : int {
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4,
};
inline bool isLandscape(InterfaceOrientation o) {
    return o == InterfaceOrientation::LandscapeLeft || o == InterfaceOrientation::LandscapeRight;
}

enum class StatusBarStyle : int { Default = 0, BlackTranslucent = 1, BlackOpaque = 2 };
enum class BarStyle : int { Default = 0, Black = 1, BlackTranslucent = 2 };

// Autoresizing bits; flexible width + height is 18.
enum AutoresizingMask : unsigned {
    AutoresizingNone = 0,
    AutoresizingFlexibleLeftMargin = 1,
    AutoresizingFlexibleWidth = 2,
    AutoresizingFlexibleRightMargin = 4,
    AutoresizingFlexibleTopMargin = 8,
    AutoresizingFlexibleHeight = 16,
    AutoresizingFlexibleBottomMargin = 32,
};

enum class ContentMode : int { ScaleToFill = 0, ScaleAspectFit = 1, ScaleAspectFill = 2, Center = 4, TopLeft = 5 };

using graphics::LineBreakMode;
using graphics::TextAlignment;

}  // namespace platform::ui
