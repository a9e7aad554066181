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

// A reference that does not keep its object alive and locks to nothing once
// the object is gone. It is made only from what a shared pointer owns; an
// object names itself (a delegate) with delegateRef<D>(this), once owned.
template <typename T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(std::nullptr_t) {}
    template <typename U>
    WeakRef(const std::shared_ptr<U>& p) : _weak(std::shared_ptr<T>(p)), _set(p != nullptr) {}
    template <typename U>
    WeakRef(const std::weak_ptr<U>& p) : _weak(std::weak_ptr<T>(p)), _set(!p.expired()) {}
    template <typename U>
    WeakRef(const WeakRef<U>& o) : _weak(o._weak), _set(o._set) {}

    // The object, or none once it is gone.
    std::shared_ptr<T> lock() const { return _weak.lock(); }
    // Given an object, whether or not it still lives.
    bool isSet() const { return _set; }

private:
    template <typename U>
    friend class WeakRef;
    std::weak_ptr<T> _weak;
    bool _set = false;
};

// `self` as its delegate interface D; none while no shared pointer owns
// `self` yet, so an object names itself in didInit(), not its constructor.
template <typename D, typename T>
WeakRef<D> delegateRef(T* self) {
    return WeakRef<D>(base::asDelegate<D>(self));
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
