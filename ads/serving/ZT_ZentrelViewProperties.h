#pragma once
#include <memory>

class ZentrelView;
class ZT_ZentrelViewController;

// The registry's record of one banner: the banner's controller, made for it.
class ZT_ZentrelViewProperties {
public:
    explicit ZT_ZentrelViewProperties(const std::shared_ptr<ZentrelView>& zentrelView);

    const std::shared_ptr<ZT_ZentrelViewController>& zentrelViewController() const { return _zentrelViewController; }
    void setZentrelViewController(std::shared_ptr<ZT_ZentrelViewController> controller) {
        _zentrelViewController = std::move(controller);
    }

private:
    std::shared_ptr<ZT_ZentrelViewController> _zentrelViewController;
};
