#pragma once
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/net/Url.h"
#include "store/VendraDelegate.h"

// The store's entry points for a host application.
class Vendra {
public:
    // Registers the host's delegate, replacing an earlier one. Raises
    // NSInvalidArgumentException for nil ("Vendra delegate can not be nil")
    // and for an object that is no VendraDelegate ("Vendra delegate does not
    // conform to VendraDelegate protocol"); the earlier delegate then stays.
    template <typename T>
    static void initializeWithDelegate(const std::shared_ptr<T>& object) {
        std::shared_ptr<VendraDelegate> delegate;
        if constexpr (std::is_convertible_v<T*, VendraDelegate*>) {
            delegate = object;
        } else if constexpr (std::is_polymorphic_v<T>) {
            delegate = std::dynamic_pointer_cast<VendraDelegate>(object);
        }
        registerDelegate(object != nullptr, std::move(delegate));
    }
    static void initializeWithDelegate(std::nullptr_t) { registerDelegate(false, nullptr); }

    // YES when the URL names a product (host "brevix", a productId and the
    // handleType "inapp") and its product step has started on a thread of
    // its own; NO, silently, for anything else or before a delegate exists.
    static bool handleUrl(const std::optional<platform::net::Url>& url);

    static void showUI();
    static void hideUI();

    // The product id a handle URL names, when it is one: host "brevix" (any
    // letter case, any scheme), the first "productId=" (any letter case)
    // followed by word characters, ".", "-" and "_", and the first
    // "handleType=" followed by exactly "inapp", anywhere in the URL's text.
    static std::optional<std::string> productIdOfHandleUrl(const platform::net::Url& url);

private:
    static void registerDelegate(bool present, std::shared_ptr<VendraDelegate> delegate);
};
